// Bits least significant first, as the legacy formats store them.
#pragma once

#include <cstdint>
#include <vector>

namespace legacy_test {

class BitWriter {
public:
    // The low `count` bits of value, lowest first.
    void Put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used_ == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << used_);
            used_ = (used_ + 1) & 7;
        }
    }
    // A code given most significant bit first (the Shannon-Fano trees).
    void PutMsbFirst(std::uint32_t code, int count) {
        for (int i = count - 1; i >= 0; --i) Put((code >> i) & 1, 1);
    }
    void PutByte(std::uint8_t byte) { Put(byte, 8); }
    // The bytes so far, the last one padded with zero bits.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;  // bits used in the last byte
};

}  // namespace legacy_test
