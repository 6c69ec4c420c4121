// CRC-32 by folding with carry-less multiplication (x86-64 PCLMULQDQ).
//
// The mathematics. Over GF(2), a message of n bits is a polynomial M whose first
// bit is the highest coefficient, and the CRC register after it is
// (R0 * x^n + M * x^32) mod P, R0 being the register before. XORing R0 into the
// first 32 bits of the message turns that into M' * x^32 mod P, so only M' mod P
// matters, and any shorter polynomial congruent to a leading part of M' may stand
// in for it. Folding keeps a 128-bit accumulator A: with the next 128 bits D,
// A * x^128 + D is congruent to the part read so far; splitting A = H * x^64 + L,
// the product H * (x^192 mod P) + L * (x^128 mod P) has fewer than 96 bits, so
// two carry-less 64 x 32-bit multiplies and a XOR fold 16 bytes in. Four
// accumulators fold 64 bytes apart (x^544, x^480) to hide the multiplier latency.
// At the end A * x^32 is reduced to 32 bits: 128 -> 96 -> 64 bits by two more
// folds, then a Barrett reduction with mu = floor(x^64 / P).
//
// Bit order. Everything stays bit-reflected, as the register and the bytes in
// memory are: bit i of a w-bit lane is the coefficient of x^(w-1-i). A carry-less
// product of a 64-bit lane (top degree 63) and a constant held with bit j as the
// coefficient of x^(32-j) lands in a 128-bit lane whose top degree is 95; read
// with top degree 127 it carries an extra factor x^32, which the constants
// absorb (x^(F+32) and x^(F-32) to fold by F bits).
//
// Every constant is derived below from the polynomial, at compile time.
#include <cstdint>

#include "crc32/crc32.h"
#include "crc32/crc32_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zipcrc::detail {
namespace {

// x^n mod P in the register's reflected form (bit i = coefficient of x^(31-i)).
// Multiplying by x shifts towards bit 0; a carry out of x^31 becomes x^32 = P - x^32.
constexpr std::uint32_t XPowModP(unsigned n) {
    std::uint32_t r = 0x80000000u;  // x^0
    while (n--) r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;
    return r;
}

// The polynomial of bits [0, width) with its bit order reversed.
constexpr std::uint64_t Reflect(std::uint64_t v, unsigned width) {
    std::uint64_t r = 0;
    for (unsigned i = 0; i < width; ++i)
        if (v >> i & 1) r |= std::uint64_t{1} << (width - 1 - i);
    return r;
}

// A remainder (degree < 32) as a multiplier operand: bit j = coefficient of x^(32-j).
constexpr std::uint64_t Operand(std::uint32_t reflected) { return std::uint64_t{reflected} << 1; }

// P with its x^32 term, in natural order (bit i = coefficient of x^i).
constexpr std::uint64_t kNaturalP = (std::uint64_t{1} << 32) | Reflect(kPolynomial, 32);

// floor(x^64 / P) by long division, natural order: feed the 65 bits of x^64 from
// the top; whenever the remainder reaches degree 32, subtract P and set a quotient bit.
constexpr std::uint64_t BarrettQuotient() {
    std::uint64_t remainder = 0, quotient = 0;
    for (int degree = 64; degree >= 0; --degree) {
        remainder = (remainder << 1) | (degree == 64 ? 1 : 0);
        quotient <<= 1;
        if (remainder >> 32 & 1) {
            remainder ^= kNaturalP;
            quotient |= 1;
        }
    }
    return quotient;
}

struct FoldConstants {
    std::uint64_t by512High, by512Low;  // four accumulators, 64 bytes apart
    std::uint64_t by128High, by128Low;  // one accumulator, 16 bytes
    std::uint64_t x64;                  // 96 -> 64 bits
    std::uint64_t mu;                   // floor(x^64 / P), degree 32
    std::uint64_t p;                    // P itself, degree 32
};

constexpr FoldConstants kFold{
    Operand(XPowModP(512 + 32)), Operand(XPowModP(512 - 32)),
    Operand(XPowModP(128 + 32)), Operand(XPowModP(128 - 32)),
    Operand(XPowModP(64)),
    Reflect(BarrettQuotient(), 33),
    Reflect(kNaturalP, 33),
};
static_assert(BarrettQuotient() >> 32 == 1, "floor(x^64 / P) has degree 32");

// Below this the set-up and the final reduction cost more than the tables.
constexpr std::size_t kFoldingMinimum = 64;

#if defined(__x86_64__)

#define TARVO_CLMUL __attribute__((target("pclmul,sse4.1")))

TARVO_CLMUL inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// acc * x^F + next, for the pair (x^(F+32), x^(F-32)) held as high and low lanes.
TARVO_CLMUL inline __m128i Fold(__m128i acc, __m128i constants, __m128i next) {
    const __m128i high = _mm_clmulepi64_si128(acc, constants, 0x00);  // first 64 bits * x^(F+32)
    const __m128i low = _mm_clmulepi64_si128(acc, constants, 0x11);   // last 64 bits * x^(F-32)
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// (acc * x^32) mod P as the reflected register.
TARVO_CLMUL inline std::uint32_t Reduce(__m128i acc) {
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i k96 = _mm_set_epi64x(0, static_cast<long long>(kFold.by128Low));
    const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(kFold.x64));
    const __m128i barrett = _mm_set_epi64x(static_cast<long long>(kFold.p), static_cast<long long>(kFold.mu));
    // 128 -> 96 bits: first half * x^96, plus the second half (now 32 bits down).
    __m128i v = _mm_xor_si128(_mm_clmulepi64_si128(acc, k96, 0x00), _mm_srli_si128(acc, 8));
    // 96 -> 64 bits: first 32 bits * x^64, plus the remaining 64.
    v = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(v, low32), k64, 0x00), _mm_srli_si128(v, 4));
    // Barrett: q = floor(first 32 bits * mu / x^32); the remainder is the last 32
    // bits of v + q * P (the first 32 cancel).
    const __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(v, low32), barrett, 0x00), low32);
    v = _mm_xor_si128(v, _mm_clmulepi64_si128(q, barrett, 0x10));
    return static_cast<std::uint32_t>(_mm_extract_epi32(v, 1));
}

TARVO_CLMUL std::uint32_t FoldBlocks(std::uint32_t crc, const std::uint8_t*& data, std::size_t& size) {
    const __m128i by512 = _mm_set_epi64x(static_cast<long long>(kFold.by512Low), static_cast<long long>(kFold.by512High));
    const __m128i by128 = _mm_set_epi64x(static_cast<long long>(kFold.by128Low), static_cast<long long>(kFold.by128High));

    __m128i a0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i a1 = Load(data + 16), a2 = Load(data + 32), a3 = Load(data + 48);
    data += 64;
    size -= 64;
    while (size >= 64) {
        a0 = Fold(a0, by512, Load(data));
        a1 = Fold(a1, by512, Load(data + 16));
        a2 = Fold(a2, by512, Load(data + 32));
        a3 = Fold(a3, by512, Load(data + 48));
        data += 64;
        size -= 64;
    }
    __m128i acc = Fold(Fold(Fold(a0, by128, a1), by128, a2), by128, a3);
    while (size >= 16) {
        acc = Fold(acc, by128, Load(data));
        data += 16;
        size -= 16;
    }
    return Reduce(acc);
}

#endif

}  // namespace

bool FoldingSupported() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

std::uint32_t UpdateFolding(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
#if defined(__x86_64__)
    if (size >= kFoldingMinimum) crc = FoldBlocks(crc, data, size);
#endif
    return UpdateTable(crc, data, size);  // the last 0-15 bytes, or a short block
}

}  // namespace zipcrc::detail
