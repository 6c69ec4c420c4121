#include "deflate_tables.h"

namespace velpack {
namespace {

constexpr DeflateTables MakeTables() {
    DeflateTables t{};
    // Lengths 3..257 by code; length 258 has a code of its own (285) without
    // extra bits rather than the last value of code 284.
    unsigned length = 0;
    for (int code = 0; code < kLengthCodes - 1; ++code) {
        t.lengthBase[code] = static_cast<std::uint8_t>(length);
        for (unsigned n = 0; n < (1u << kLengthExtraBits[code]); ++n)
            t.lengthCode[length++] = static_cast<std::uint8_t>(code);
    }
    t.lengthBase[kLengthCodes - 1] = 255;
    t.lengthCode[255] = kLengthCodes - 1;

    unsigned distance = 0;
    for (int code = 0; code < 16; ++code) {
        t.distanceBase[code] = static_cast<std::uint16_t>(distance);
        for (unsigned n = 0; n < (1u << kDistanceExtraBits[code]); ++n)
            t.distanceCode[distance++] = static_cast<std::uint8_t>(code);
    }
    distance >>= 7;  // from here on the table is indexed by distance - 1 shifted right by 7
    for (int code = 16; code < kDistanceSymbols; ++code) {
        t.distanceBase[code] = static_cast<std::uint16_t>(distance << 7);
        for (unsigned n = 0; n < (1u << (kDistanceExtraBits[code] - 7)); ++n)
            t.distanceCode[256 + distance++] = static_cast<std::uint8_t>(code);
    }

    // Fixed literal/length code: 8, 9, 7 and 8 bits; codes assigned in canonical order.
    unsigned count[kMaxCodeBits + 1] = {};
    for (int n = 0; n < kFixedLiteralSymbols; ++n) {
        const int bits = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
        t.fixedLiteralLength[n] = static_cast<std::uint8_t>(bits);
        ++count[bits];
    }
    unsigned next[kMaxCodeBits + 2] = {};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int n = 0; n < kFixedLiteralSymbols; ++n) {
        const int bits = t.fixedLiteralLength[n];
        t.fixedLiteralCode[n] = static_cast<std::uint16_t>(ReverseBits(next[bits]++, bits));
    }
    for (int n = 0; n < kDistanceSymbols; ++n) {
        t.fixedDistanceLength[n] = 5;
        t.fixedDistanceCode[n] = static_cast<std::uint16_t>(ReverseBits(static_cast<unsigned>(n), 5));
    }
    return t;
}

}  // namespace

constinit const DeflateTables kTables = MakeTables();

}  // namespace velpack
