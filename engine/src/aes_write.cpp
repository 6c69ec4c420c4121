// Writing entries encrypted with AES-256: a fresh salt and the password
// verifier, the compressed data in counter mode, the authentication code.
// Which entries get it, and what their encryption adds to their size.
#include <vector>

#include "engine/aes_cipher.h"
#include "engine/random_bytes.h"
#include "engine/traditional_cipher.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"

namespace engine {

void TZipFile::ChooseEncryption(TZipEntry& entry, const std::string& password) const {
    if (password.empty() || Encryption != EncryptionKind::Aes256) return;
    if (entry.Central.externalAttributes & (platform::FA_VOLUME | platform::FA_DIRECTORY)) return;
    PrepareAesEntry(entry);
}

std::uint32_t TZipFile::EncryptionOverhead(const TZipEntry& entry) {
    auto field = FindAesField(entry.Extra());
    return field ? AesOverhead(field->strength) : static_cast<std::uint32_t>(kEncryptionHeaderSize);
}

bool TZipFile::EncryptEntryData(const TZipEntry& entry, HFILE src, HFILE dst, std::uint64_t count,
                                std::uint32_t crc, const std::string& password) {
    auto field = FindAesField(entry.Extra());
    if (!field) return EncryptCopy(src, dst, count, crc, password);

    auto write = [&](const std::uint8_t* data, std::size_t size) {
        return SpanWrite(dst, data, static_cast<long>(size)) == static_cast<long>(size);
    };
    std::uint8_t salt[16];
    const std::size_t saltSize = AesSaltSize(field->strength);
    if (!RandomBytes(salt, saltSize)) return false;
    AesEntryCipher cipher(password, salt, field->strength);
    if (!write(salt, saltSize) || !write(cipher.Verifier().data(), kAesVerifierSize)) return false;

    std::vector<std::uint8_t> buffer(kEncryptBufferSize, 0);
    if (count > 0 && _llseek(src, 0, FILE_BEGIN) != 0) return false;
    for (std::uint64_t remaining = count; remaining > 0;) {
        const long n = static_cast<long>(std::min<std::uint64_t>(remaining, kEncryptBufferSize));
        if (_hread(src, buffer.data(), n) != n) return false;
        cipher.Encrypt(buffer.data(), static_cast<std::size_t>(n));
        if (!write(buffer.data(), static_cast<std::size_t>(n))) return false;
        remaining -= static_cast<std::uint64_t>(n);
    }
    const AesCode code = cipher.Code();
    return write(code.data(), code.size());
}

}  // namespace engine
