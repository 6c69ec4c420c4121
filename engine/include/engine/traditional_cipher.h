// The traditional ZIP encryption as the engine applies it when it stores an
// entry with a password, and the copy that writes an encrypted entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace engine {

inline constexpr std::size_t kEncryptionHeaderSize = 12;
inline constexpr std::size_t kEncryptBufferSize = 30720;

// The three keys of one entry, set up from the password.
class TraditionalCipher {
public:
    explicit TraditionalCipher(const std::string& password);
    // Encrypts in place, continuing the key stream.
    void Encrypt(std::uint8_t* data, std::size_t length);
    void Decrypt(std::uint8_t* data, std::size_t length);

private:
    std::uint8_t StreamByte() const;
    void Update(std::uint8_t plain);

    std::uint32_t key0_;
    std::uint32_t key1_;
    std::uint32_t key2_;
};

// One step of the ZIP CRC-32 over one byte (the byte table of crc32/).
std::uint32_t CipherCrcStep(std::uint32_t crc, std::uint8_t byte);

// The plain 12-byte header: ten random bytes from the operating system, then
// bits 16-23 and 24-31 of the entry's CRC. False when no random bytes came.
bool MakeEncryptionHeader(std::uint32_t crc, std::array<std::uint8_t, kEncryptionHeaderSize>& header);

// Writes the encrypted header and the first `count` bytes of `src` (read from
// its start) encrypted to `dst` at its position. True when all were written.
bool EncryptCopy(HFILE src, HFILE dst, std::uint64_t count, std::uint32_t crc, const std::string& password);

}  // namespace engine
