#include "passwords.h"

#include "decrypt.h"
#include "sfx/console.h"

namespace sfx {
namespace {

constexpr int kTries = 3;
constexpr std::uint16_t kSizesAfterData = 0x0008;

}  // namespace

void Wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

bool PasswordOpens(ByteSource& source, const Entry& entry, const std::string& password) {
    if (entry.packedSize < kEncryptionHeaderSize) return false;
    std::uint8_t header[kEncryptionHeaderSize];
    if (!source.ReadAt(entry.dataAt, header, sizeof header)) return false;
    velunpack::TraditionalCipher cipher;
    cipher.Init(password.c_str());
    cipher.DecryptInPlace(header, sizeof header);
    cipher.Wipe();
    const auto check = static_cast<std::uint8_t>((entry.flags & kSizesAfterData) ? entry.time >> 8 : entry.crc >> 24);
    return header[kEncryptionHeaderSize - 1] == check;
}

PasswordBook::~PasswordBook() { Wipe(known_); }

const std::string* PasswordBook::For(ByteSource& source, const Entry& entry, const std::string& shownName) {
    if (haveKnown_ && PasswordOpens(source, entry, known_)) return &known_;
    for (int attempt = 0; attempt < kTries && !inputEnded_; ++attempt) {
        auto answer = console::AskSecret("Password for " + shownName + ": ");
        if (!answer) {
            inputEnded_ = true;
            break;
        }
        if (answer->empty()) break;
        if (PasswordOpens(source, entry, *answer)) {
            Wipe(known_);
            known_ = *answer;
            haveKnown_ = true;
            Wipe(*answer);
            return &known_;
        }
        Wipe(*answer);
        console::Error("Wrong password for " + shownName + ".\n");
    }
    return nullptr;
}

}  // namespace sfx
