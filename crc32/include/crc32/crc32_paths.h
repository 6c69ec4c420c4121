// The two ways Update can run the register, for the dispatcher and for tests
// and benchmarks that hold them against each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zipcrc::detail {

// Table-driven, any CPU.
std::uint32_t UpdateTable(std::uint32_t reg, const std::uint8_t* data, std::size_t size);

// True when this CPU has the carry-less multiply (PCLMULQDQ) and SSE4.1.
bool FoldingSupported();

// Folding by carry-less multiplication; only to be called when FoldingSupported().
std::uint32_t UpdateFolding(std::uint32_t reg, const std::uint8_t* data, std::size_t size);

// Makes Update use the table path even where folding is available (tests only).
void ForceTable(bool force);

}  // namespace zipcrc::detail
