// The traditional ZIP cipher: three keys stirred by each plain byte.
#include "engine/traditional_cipher.h"

#include "crc32/crc32.h"

namespace engine {

std::uint32_t CipherCrcStep(std::uint32_t crc, std::uint8_t byte) { return zipcrc::UpdateByte(crc, byte); }

TraditionalCipher::TraditionalCipher(const std::string& password)
    : key0_(0x12345678u), key1_(0x23456789u), key2_(0x34567890u) {
    for (char c : password) Update(static_cast<std::uint8_t>(c));
}

std::uint8_t TraditionalCipher::StreamByte() const {
    // In 32 unsigned bits: two 16-bit values promoted to int would overflow it.
    const std::uint32_t t = (key2_ | 2) & 0xFFFF;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
}

void TraditionalCipher::Update(std::uint8_t plain) {
    key0_ = CipherCrcStep(key0_, plain);
    key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
    key2_ = CipherCrcStep(key2_, static_cast<std::uint8_t>(key1_ >> 24));
}

void TraditionalCipher::Encrypt(std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t k = StreamByte();
        Update(data[i]);
        data[i] ^= k;
    }
}

void TraditionalCipher::Decrypt(std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        data[i] ^= StreamByte();
        Update(data[i]);
    }
}

}  // namespace engine
