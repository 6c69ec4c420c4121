#include "engine/password_check.h"

#include "engine/traditional_cipher.h"

namespace engine {

bool PasswordOpensEntry(HFILE archive, const CentralHeader& central, const std::string& password) {
    const long at = _llseek(archive, 0, FILE_CURRENT);
    if (at < 0) return true;
    std::uint8_t header[kEncryptionHeaderSize];
    const long got = _hread(archive, header, static_cast<long>(kEncryptionHeaderSize));
    if (_llseek(archive, at, FILE_BEGIN) != at || got != static_cast<long>(kEncryptionHeaderSize)) return true;
    return PasswordOpensHeader(header, central, password);
}

bool PasswordOpensHeader(std::uint8_t* header, const CentralHeader& central, const std::string& password) {
    TraditionalCipher cipher(password);
    cipher.Decrypt(header, kEncryptionHeaderSize);
    const std::uint8_t check = header[kEncryptionHeaderSize - 1];
    return check == static_cast<std::uint8_t>(central.crc32 >> 24) ||
           check == static_cast<std::uint8_t>(central.time >> 8);
}

}  // namespace engine
