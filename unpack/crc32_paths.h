// The two ways CrcUpdate can run the register, for the dispatcher and for tests
// that hold them against each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunpack::crc_detail {

// Table-driven, any CPU.
std::uint32_t CrcUpdateTable(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// True when this CPU has the carry-less multiply (PCLMULQDQ) and SSE4.1.
bool FoldingSupported();

// Folding by carry-less multiplication; only to be called when FoldingSupported().
std::uint32_t CrcUpdateFolding(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// Makes CrcUpdate use the table path even where folding is available (tests only).
void ForceTableCrc(bool force);

}  // namespace velunpack::crc_detail
