#include "decrypt.h"

#include "crc32/crc32.h"

namespace velunpack {

void TraditionalCipher::Init(const char* password) {
    key0_ = 0x12345678u;
    key1_ = 0x23456789u;
    key2_ = 0x34567890u;
    if (!password) return;
    for (const char* p = password; *p; ++p) Update(static_cast<std::uint8_t>(*p));
}

void TraditionalCipher::Update(std::uint8_t plain) {
    key0_ = zipcrc::UpdateByte(key0_, plain);
    key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
    key2_ = zipcrc::UpdateByte(key2_, static_cast<std::uint8_t>(key1_ >> 24));
}

std::uint8_t TraditionalCipher::StreamByte() const {
    const std::uint32_t t = (key2_ | 2) & 0xFFFF;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
}

void TraditionalCipher::DecryptInPlace(std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t plain = data[i] ^ StreamByte();
        data[i] = plain;
        Update(plain);
    }
}

void TraditionalCipher::Wipe() {
    volatile std::uint32_t* keys[] = {&key0_, &key1_, &key2_};
    for (auto* k : keys) *k = 0;
}

}  // namespace velunpack
