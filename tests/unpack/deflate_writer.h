// Hand-made deflate streams for the cases no encoder writes: a bit writer
// (least significant bit first) with the fixed code and a dynamic header.
#pragma once

#include <cstdint>
#include <vector>

namespace unpack_test {

class DeflateWriter {
public:
    void Bits(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // A Huffman code: its bits go most significant first.
    void Code(std::uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
    }
    void BlockHeader(bool last, unsigned type) {
        Bits(last ? 1 : 0, 1);
        Bits(type, 2);
    }
    void AlignToByte() {
        while (bitCount_ != 0) Bit(0);
    }
    void Byte(std::uint8_t b) { Bits(b, 8); }
    void Stored(bool last, const std::vector<std::uint8_t>& data) {
        BlockHeader(last, 0);
        AlignToByte();
        Bits(static_cast<std::uint32_t>(data.size()), 16);
        Bits(~static_cast<std::uint32_t>(data.size()) & 0xFFFF, 16);
        for (auto b : data) Byte(b);
    }
    // Fixed-code literal/length symbol 0..287 and distance symbol 0..31.
    void FixedSymbol(unsigned symbol) {
        if (symbol < 144) Code(0x30 + symbol, 8);
        else if (symbol < 256) Code(0x190 + symbol - 144, 9);
        else if (symbol < 280) Code(symbol - 256, 7);
        else Code(0xC0 + symbol - 280, 8);
    }
    void FixedDistance(unsigned symbol) { Code(symbol, 5); }
    // Length 3..10 (symbols 257..264, no extra bits) and distance 1..4 (no extra bits).
    void FixedShortMatch(unsigned length, unsigned distance) {
        FixedSymbol(254 + length);
        FixedDistance(distance - 1);
    }
    // Length 258 (symbol 285) and distance 1..4.
    void FixedLongestMatch(unsigned distance) {
        FixedSymbol(285);
        FixedDistance(distance - 1);
    }

    // The three counts that open a dynamic block, as counts (the stream holds
    // them less 257, 1 and 4); damaged streams may give any of them.
    void DynamicCounts(unsigned literalLengths, unsigned distanceLengths, unsigned codeLengthLengths) {
        Bits(literalLengths - 257, 5);
        Bits(distanceLengths - 1, 5);
        Bits(codeLengthLengths - 4, 4);
    }
    // The first `count` lengths of the code-length code, in the order the stream
    // sends them; lengthOf(symbol) gives each.
    template <typename LengthOf>
    void CodeLengthLengths(unsigned count, LengthOf lengthOf) {
        static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (unsigned i = 0; i < count; ++i) Bits(lengthOf(order[i]), 3);
    }

    // A dynamic header whose code-length code gives lengths 0..15 four bits each.
    void DynamicHeader(bool last, const std::vector<std::uint8_t>& literalLengths,
                       const std::vector<std::uint8_t>& distanceLengths) {
        BlockHeader(last, 2);
        DynamicCounts(static_cast<unsigned>(literalLengths.size()), static_cast<unsigned>(distanceLengths.size()), 19);
        CodeLengthLengths(19, [](unsigned symbol) { return symbol < 16 ? 4u : 0u; });
        for (auto l : literalLengths) Code(l, 4);
        for (auto l : distanceLengths) Code(l, 4);
    }

    // Canonical codes of a length set (most significant bit first).
    static std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
        unsigned count[17] = {};
        for (auto l : lengths) ++count[l];
        count[0] = 0;
        std::uint32_t next[17] = {};
        std::uint32_t code = 0;
        for (unsigned len = 1; len <= 16; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        std::vector<std::uint32_t> codes(lengths.size());
        for (std::size_t i = 0; i < lengths.size(); ++i)
            if (lengths[i]) codes[i] = next[lengths[i]]++;
        return codes;
    }

    std::vector<std::uint8_t> Finish() {
        AlignToByte();
        return bytes_;
    }

private:
    void Bit(unsigned b) {
        if (bitCount_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(b << bitCount_);
        bitCount_ = (bitCount_ + 1) & 7;
    }

    std::vector<std::uint8_t> bytes_;
    unsigned bitCount_ = 0;
};

}  // namespace unpack_test
