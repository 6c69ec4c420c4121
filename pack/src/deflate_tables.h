// The fixed tables of the deflate format (RFC 1951): length and distance codes
// with their bases and extra bits, the order of the code-length code, and the
// fixed literal/length and distance codes.
#pragma once

#include <array>
#include <cstdint>

namespace velpack {

inline constexpr int kLiteralCount = 256;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kLengthCodes = 29;
inline constexpr int kLiteralLengthSymbols = 286;  // dynamic trees use 0..285
inline constexpr int kFixedLiteralSymbols = 288;   // the fixed code defines 286 and 287 too
inline constexpr int kDistanceSymbols = 30;
inline constexpr int kCodeLengthSymbols = 19;
inline constexpr int kMaxCodeBits = 15;
inline constexpr int kMaxCodeLengthBits = 7;
inline constexpr int kRepeatPrevious = 16;  // 3..6 copies of the previous length, 2 extra bits
inline constexpr int kRepeatZero3 = 17;     // 3..10 zeros, 3 extra bits
inline constexpr int kRepeatZero11 = 18;    // 11..138 zeros, 7 extra bits

struct DeflateTables {
    std::array<std::uint8_t, 256> lengthCode{};     // by match length - 3: index 0..28 of the length code
    std::array<std::uint8_t, kLengthCodes> lengthBase{};  // first length - 3 of each code
    std::array<std::uint8_t, 512> distanceCode{};   // see DistanceCode()
    std::array<std::uint16_t, kDistanceSymbols> distanceBase{};  // first distance - 1 of each code
    std::array<std::uint16_t, kFixedLiteralSymbols> fixedLiteralCode{};  // bit-reversed
    std::array<std::uint8_t, kFixedLiteralSymbols> fixedLiteralLength{};
    std::array<std::uint16_t, kDistanceSymbols> fixedDistanceCode{};  // bit-reversed, 5 bits
    std::array<std::uint8_t, kDistanceSymbols> fixedDistanceLength{};
};

extern const DeflateTables kTables;

inline constexpr std::array<std::uint8_t, kLengthCodes> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint8_t, kDistanceSymbols> kDistanceExtraBits = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which the code-length code's own lengths are sent.
inline constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Distance code of (distance - 1): small values index the table directly, larger
// ones by their upper bits.
inline unsigned DistanceCode(unsigned distanceMinus1) {
    return distanceMinus1 < 256 ? kTables.distanceCode[distanceMinus1]
                                : kTables.distanceCode[256 + (distanceMinus1 >> 7)];
}

// The lowest `length` bits of code in reverse order (deflate sends codes from the
// most significant bit, the bit writer from the least).
constexpr unsigned ReverseBits(unsigned code, int length) {
    unsigned result = 0;
    for (int i = 0; i < length; ++i) {
        result = (result << 1) | (code & 1);
        code >>= 1;
    }
    return result;
}

// ReverseBits for codes of up to 16 bits, a byte at a time.
inline constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) t[n] = static_cast<std::uint8_t>(ReverseBits(n, 8));
    return t;
}();
inline unsigned ReverseCode(unsigned code, int length) {
    const unsigned reversed16 = static_cast<unsigned>(kReversedBytes[code & 0xFF]) << 8 | kReversedBytes[(code >> 8) & 0xFF];
    return reversed16 >> (16 - length);
}

}  // namespace velpack
