// A test stand-in for the program's side of EXTRACT: a message window that
// serves one member's compressed bytes from memory and keeps what is written.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winmsg.h"

namespace legacy_test {

class MemberWindow : public platform::MessageWindow {
public:
    explicit MemberWindow(std::vector<std::uint8_t> input) : input_(std::move(input)) {}

    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override;

    // Each read delivers at most this many bytes (the whole request when 0).
    std::size_t readPiece = 0;
    // The write with this number (from 1) comes back one byte short; 0 = never.
    int shortWriteAt = 0;

    std::vector<std::uint8_t> output;
    std::size_t bytesRead = 0;
    int writes = 0;
    int writesWithData = 0;  // write requests after a short one
    bool shortWriteSeen = false;
    int progressMessages = 0;

private:
    std::vector<std::uint8_t> input_;
};

struct Expansion {
    int result = -1;
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> output;
    std::size_t bytesRead = 0;
};

struct MemberCall {
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::int32_t packedSize = -1;  // -1: the size of the compressed bytes
    std::int32_t unpackedSize = 0;
};

// Runs EXTRACT over `packed` with an output file.
Expansion Expand(const std::vector<std::uint8_t>& packed, const MemberCall& call);
Expansion Expand(MemberWindow& window, std::size_t packedSize, const MemberCall& call);

// CRC-32 of the ZIP format, written out bit by bit so it shares nothing with the library.
std::uint32_t Crc32(const std::vector<std::uint8_t>& data);

}  // namespace legacy_test
