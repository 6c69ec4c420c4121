// Reading an AES entry: the salt and the password verifier, then the data
// decrypted on its way to the decompression library (which expands the real
// method and never sees a key), then the authentication code behind it.
#include <algorithm>

#include "engine/aes_cipher.h"
#include "engine/zip_file.h"

namespace engine {

bool TZipFile::ExpandAes(HFILE& archive, HFILE out, const TZipEntry& entry, std::uint32_t& crc,
                         const std::string& password, AesCheck& check) {
    crc = 0;
    check = AesCheck::AuthenticationFailed;
    const auto field = AesFieldOf(entry);
    if (!field || entry.Central.compressedSize < AesOverhead(field->strength)) return false;

    std::uint8_t head[16 + kAesVerifierSize];
    const long headSize = static_cast<long>(AesSaltSize(field->strength) + kAesVerifierSize);
    if (SpanRead(archive, head, headSize) != headSize) return false;
    AesEntryCipher cipher(password, head, field->strength);
    if (!std::equal(cipher.Verifier().begin(), cipher.Verifier().end(), head + headSize - kAesVerifierSize)) {
        check = AesCheck::WrongPassword;
        return false;
    }

    const std::uint64_t dataSize = entry.Central.compressedSize - AesOverhead(field->strength);
    Dialog->ExpandCipher = &cipher;
    const bool expanded = Expand(archive, out, dataSize, entry.Central.uncompressedSize, field->method,
                                 static_cast<std::uint16_t>(entry.Central.flags & ~kFlagEncrypted), crc, "");
    Dialog->ExpandCipher = nullptr;
    if (Cancel) return expanded;

    // The code covers all of the data, also what the decoder did not need.
    std::uint64_t rest = dataSize - std::min<std::uint64_t>(dataSize, cipher.Authenticated());
    while (rest > 0) {
        const long n = static_cast<long>(std::min<std::uint64_t>(rest, CopyBuffer.size()));
        if (SpanRead(archive, CopyBuffer.data(), n) != n) return expanded;
        cipher.Authenticate(CopyBuffer.data(), static_cast<std::size_t>(n));
        rest -= static_cast<std::uint64_t>(n);
    }
    std::uint8_t stored[kAesCodeSize];
    if (SpanRead(archive, stored, static_cast<long>(kAesCodeSize)) == static_cast<long>(kAesCodeSize) &&
        SameCode(cipher.Code(), stored))
        check = AesCheck::Sound;
    return expanded;
}

}  // namespace engine
