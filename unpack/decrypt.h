// The traditional ZIP password cipher (decrypting side): three 32-bit keys set
// from the password, a key-stream byte XORed with each cipher byte, and a key
// update with the plain byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunpack {

class TraditionalCipher {
public:
    // Initial keys followed by one update per password byte.
    void Init(const char* password);
    void DecryptInPlace(std::uint8_t* data, std::size_t size);
    // Overwrites the keys so nothing derived from the password outlives the call.
    void Wipe();

private:
    void Update(std::uint8_t plain);
    std::uint8_t StreamByte() const;

    std::uint32_t key0_ = 0, key1_ = 0, key2_ = 0;
};

}  // namespace velunpack
