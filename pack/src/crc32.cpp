#include "crc32.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELPACK_CRC_FOLDING 1
#endif

namespace velpack {
namespace {

// Eight tables let the loop consume eight bytes per step (slicing); table 0 alone
// is the classic byte-at-a-time table.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeTables() {
    CrcTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr CrcTables kTables = MakeTables();

#ifdef VELPACK_CRC_FOLDING

// Folding. Sixteen bytes loaded little-endian hold 128 coefficients of the
// message polynomial, the first bit of the first byte the highest (the reflected
// order of this CRC). A block X followed, `distance` bits later, by block D may
// be replaced by Y = X * x^distance + D (mod P): the CRC of the message does not
// change. With X's halves multiplied by x^(distance+64) and x^distance reduced
// mod P, Y stays within 128 bits. The folded remainder then goes through the
// tables like ordinary data.

// x^n mod P, P = x^32 + 0x04C11DB7 in the usual (unreflected) form.
constexpr std::uint64_t PowerOfXModP(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (std::uint64_t{1} << 32)) r ^= 0x104C11DB7u;
    }
    return r;
}

// A multiplier for the carry-less product of two reflected 64-bit halves: in the
// 128-bit reflected frame the product comes out one degree higher than the
// product of the polynomials, so the constant for x^n is x^(n-1) mod P,
// bit-reflected into 64 bits.
constexpr std::uint64_t FoldConstant(unsigned n) {
    const std::uint64_t k = PowerOfXModP(n - 1);
    std::uint64_t reflected = 0;
    for (unsigned d = 0; d < 32; ++d)
        if (k >> d & 1) reflected |= std::uint64_t{1} << (63 - d);
    return reflected;
}

struct FoldConstants {
    std::uint64_t low, high;  // for the halves of X that hold the higher and the lower degrees
};
constexpr FoldConstants ForDistance(unsigned bits) { return {FoldConstant(bits + 64), FoldConstant(bits)}; }

constexpr FoldConstants kFold128 = ForDistance(128);  // the next block follows at once
constexpr FoldConstants kFold512 = ForDistance(512);  // four blocks in flight

[[gnu::target("sse2,pclmul")]] inline __m128i Fold(__m128i x, __m128i constants, __m128i next) {
    const __m128i fromLow = _mm_clmulepi64_si128(x, constants, 0x00);   // x's low half times `low`
    const __m128i fromHigh = _mm_clmulepi64_si128(x, constants, 0x11);  // x's high half times `high`
    return _mm_xor_si128(_mm_xor_si128(fromLow, fromHigh), next);
}

[[gnu::target("sse2,pclmul")]] inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

#endif

}  // namespace

std::uint32_t Crc32UpdateTables(std::uint32_t reg, const std::uint8_t* data, std::size_t length) {
    while (length >= 8) {
        const std::uint32_t lo = reg ^ (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                        std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
        const std::uint32_t hi = std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 |
                                 std::uint32_t(data[6]) << 16 | std::uint32_t(data[7]) << 24;
        reg = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
              kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        data += 8;
        length -= 8;
    }
    while (length--) reg = kTables[0][(reg ^ *data++) & 0xFF] ^ (reg >> 8);
    return reg;
}

#ifdef VELPACK_CRC_FOLDING

bool Crc32FoldingAvailable() {
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return available;
}

[[gnu::target("sse2,pclmul")]] std::uint32_t Crc32UpdateFolded(std::uint32_t reg, const std::uint8_t* data,
                                                               std::size_t length) {
    if (length < 64) return Crc32UpdateTables(reg, data, length);
    const __m128i fold128 = _mm_set_epi64x(static_cast<long long>(kFold128.high), static_cast<long long>(kFold128.low));
    const __m128i fold512 = _mm_set_epi64x(static_cast<long long>(kFold512.high), static_cast<long long>(kFold512.low));

    // The register enters as the first four message bytes taken XOR it.
    __m128i a0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i a1 = Load(data + 16);
    __m128i a2 = Load(data + 32);
    __m128i a3 = Load(data + 48);
    data += 64;
    length -= 64;
    while (length >= 64) {
        a0 = Fold(a0, fold512, Load(data));
        a1 = Fold(a1, fold512, Load(data + 16));
        a2 = Fold(a2, fold512, Load(data + 32));
        a3 = Fold(a3, fold512, Load(data + 48));
        data += 64;
        length -= 64;
    }
    __m128i x = Fold(Fold(Fold(a0, fold128, a1), fold128, a2), fold128, a3);
    while (length >= 16) {
        x = Fold(x, fold128, Load(data));
        data += 16;
        length -= 16;
    }
    alignas(16) std::uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return Crc32UpdateTables(Crc32UpdateTables(0, rest, sizeof rest), data, length);
}

#else

bool Crc32FoldingAvailable() { return false; }
std::uint32_t Crc32UpdateFolded(std::uint32_t reg, const std::uint8_t* data, std::size_t length) {
    return Crc32UpdateTables(reg, data, length);
}

#endif

std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data, std::size_t length) {
    return Crc32FoldingAvailable() ? Crc32UpdateFolded(reg, data, length) : Crc32UpdateTables(reg, data, length);
}

}  // namespace velpack
