// Decode tables for canonical prefix codes read least significant bit first
// (inflate, and the explode decoder). A first-level table indexed by the next
// `rootBits` input bits, plus second-level tables for the longer codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunpack {

// What one table slot means.
//   op 0..13: a length or distance base in `value` with `op` extra bits to add
//   op 15:    end of block
//   op 16:    literal byte `value`
//   op 16+k:  link to a second-level table of k bits (see SubTableOf)
//   op 99:    no code has this bit pattern
// `bits` is the number of input bits the slot accounts for at its level.
struct DecodeEntry {
    std::uint8_t op;
    std::uint8_t bits;
    std::uint16_t value;
};

inline constexpr std::uint8_t kOpEndOfBlock = 15;
inline constexpr std::uint8_t kOpLiteral = 16;
inline constexpr std::uint8_t kOpInvalid = 99;
inline constexpr unsigned kMaxCodeBits = 16;

inline constexpr bool IsSubTableLink(std::uint8_t op) { return op > kOpLiteral && op < kOpInvalid; }

struct DecodeTable {
    unsigned rootBits = 0;
    std::size_t size = 0;  // entries in all, first level included
    DecodeEntry* entries = nullptr;
};

// The second-level table that a link slot of the first level points to; it is
// indexed by the next (link.op - 16) bits after the first level's.
inline const DecodeEntry* SubTableOf(const DecodeTable& table, const DecodeEntry& link) {
    return table.entries + (std::size_t{1} << table.rootBits) + link.value;
}

enum TableStatus : int {
    kTableOk = 0,
    kTableIncomplete = 1,  // the codes leave part of the code space unused (and n != 1)
    kTableBadLengths = 2,  // all lengths zero, a length above 16, or over-subscribed
    kTableNoMemory = 3,
};

// Builds the table of n symbols from their code lengths. Symbols below `directCount`
// are direct: below 256 a literal, 256 and up the end of block. Symbol i from
// `directCount` on takes op extras[i - directCount] and value bases[i - directCount].
// *width is the wanted first-level width; it is clamped to the shortest and longest
// code length and the width used is given back. On kTableOk and kTableIncomplete
// *table is built (release it with FreeDecodeTable); otherwise it is null.
int BuildDecodeTable(const std::uint8_t* lengths, unsigned n, unsigned directCount,
                     const std::uint16_t* bases, const std::uint8_t* extras, unsigned* width,
                     DecodeTable** table);

// Releases a table; null is allowed.
void FreeDecodeTable(DecodeTable* table);

}  // namespace velunpack
