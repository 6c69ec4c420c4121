// The packed decode tables of inflate. One 32-bit word per slot, laid out so the
// decoding loop needs no second lookup for the common cases:
//
//   bits  0..4   bits the slot consumes at its level: the code, plus the extra
//                bits of a length or distance (bit 5 stays clear, so the word
//                itself can be a shift count)
//   bit   7      the slot is a literal
//   bits  8..11  the bits of the code itself at this level (the extra bits of a
//                length or distance follow them)
//   bit  12      link to a second-level table
//   bit  13      end of block
//   bit  14      no code has this bit pattern
//   bit  15      any of bits 12..14: not a literal, length or distance
//   bits 16..31  the literal byte, the length or distance base, or the link's
//                offset from the table's start
//
// A link slot consumes the first level's bits; bits 8..11 then hold the width of
// the second-level table it leads to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunpack {

using InflateEntry = std::uint32_t;

inline constexpr InflateEntry kEntryLiteral = 1u << 7;
inline constexpr InflateEntry kEntryLink = 1u << 12;
inline constexpr InflateEntry kEntryEndOfBlock = 1u << 13;
inline constexpr InflateEntry kEntryInvalid = 1u << 14;
inline constexpr InflateEntry kEntryExceptional = 1u << 15;

inline constexpr unsigned EntryTotalBits(InflateEntry e) { return e & 31; }
inline constexpr unsigned EntryCodeBits(InflateEntry e) { return (e >> 8) & 15; }
inline constexpr unsigned EntryValue(InflateEntry e) { return e >> 16; }

// Symbol meanings of a code set: literal/length codes (0..255 literals, 256 end of
// block, 257 on lengths), distance codes, or the code-length alphabet (the value is
// the symbol itself).
struct SymbolMeaning {
    unsigned directCount;          // symbols below this are literals (and 256 the end of block)
    const std::uint16_t* bases;    // for symbol directCount + k
    const std::uint8_t* extras;    // extra bits; kNoSuchSymbol marks a symbol that must not occur
};
inline constexpr std::uint8_t kNoSuchSymbol = 0xFF;

// Table sizes: the first level plus room for every second-level table the widest
// code sets can need.
inline constexpr unsigned kLiteralRootBits = 11;
inline constexpr unsigned kDistanceRootBits = 8;
inline constexpr unsigned kCodeLengthRootBits = 7;
inline constexpr std::size_t kLiteralTableSize = (1u << kLiteralRootBits) + 288 * (1u << (15 - kLiteralRootBits));
inline constexpr std::size_t kDistanceTableSize = (1u << kDistanceRootBits) + 32 * (1u << (15 - kDistanceRootBits));
inline constexpr std::size_t kCodeLengthTableSize = 1u << kCodeLengthRootBits;

// The dynamic tables of the block being decoded: one set per expansion state.
struct DynamicInflateTables {
    alignas(64) InflateEntry literals[kLiteralTableSize];
    alignas(64) InflateEntry distances[kDistanceTableSize];
    alignas(64) InflateEntry codeLengths[kCodeLengthTableSize];
};

enum InflateTableStatus : int {
    kInflateTableOk = 0,
    kInflateTableIncomplete = 1,  // part of the code space is unused (and the set has more than one symbol)
    kInflateTableBad = 2,         // no code at all, a length above 15, or over-subscribed
};

struct InflateTable {
    const InflateEntry* entries = nullptr;
    unsigned rootBits = 0;
};

// Builds the table of n symbols from their code lengths into `storage` (at least
// the size above for its kind). The first level is `rootBits` wide, narrower when
// no code is that long. An incomplete set is still built (its unused patterns are
// invalid slots); the caller decides whether it may be used.
int BuildInflateTable(const std::uint8_t* lengths, unsigned n, const SymbolMeaning& meaning, unsigned rootBits,
                      InflateEntry* storage, InflateTable* table);

}  // namespace velunpack
