// A window that answers the decompression library's messages from memory: it
// serves a member's bytes to UM_READBLOCK, collects UM_WRITEBLOCK data and
// records every request, with switches for the failures a real caller can
// produce. Shared by the tests of the library's internals and the black-box
// tests of the legacy methods; each links the library it tests.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/winmsg.h"
#include "velunpack/velunpack.h"

namespace unpack_test {

using Bytes = std::vector<std::uint8_t>;

struct ReadRequest {
    std::int32_t handle;
    std::int32_t requested;
};

class MemberWindow : public platform::MessageWindow {
public:
    explicit MemberWindow(Bytes input = {}) : input_(std::move(input)) {}

    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override;

    // Scripted behaviour.
    std::size_t maxReadChunk = std::numeric_limits<std::size_t>::max();  // short reads
    int failReadsFrom = -1;             // this read (0-based) and later ones deliver -1
    int switchHandleAtRead = -1;        // this read stores switchedHandle in hFile
    std::int32_t switchedHandle = 0;
    int shortWriteAt = -1;              // this write (0-based) writes half its bytes
    std::int32_t extraReadCount = 0;    // added to cbDone of every read (a lying handler)
    std::function<void()> duringRead;   // runs inside each read handler

    // What happened.
    Bytes output;
    std::vector<ReadRequest> reads;
    std::vector<std::int32_t> writeHandles;
    std::vector<std::int32_t> writeSizes;
    std::vector<unsigned> progress;
    std::size_t inputTaken() const { return readPos_; }
    // Write requests with data after write number `index`.
    std::size_t WritesWithDataAfter(std::size_t index) const;

private:
    Bytes input_;
    std::size_t readPos_ = 0;
};

struct ExtractOutcome {
    std::int16_t result;
    std::uint32_t crc;
};

struct MemberCall {
    std::int32_t hIn = 5;
    std::int32_t hOut = 7;
    std::optional<std::int32_t> cbPacked;  // none: the window's input size
    std::int32_t cbUnpacked = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    const char* password = nullptr;
};

// The call for a member of `method` that expands to `unpackedSize` bytes, all
// of the window's input packed.
MemberCall CallFor(std::uint16_t method, std::int32_t unpackedSize, std::uint16_t flags = 0);

// Calls EXTRACT with the window as hwnd.
ExtractOutcome Extract(MemberWindow& window, std::size_t inputSize, const MemberCall& call);

// What EXTRACT made of `packed`, served whole: its result, CRC and output.
struct Expansion {
    std::int16_t result = -1;
    std::uint32_t crc = 0;
    Bytes output;
};
Expansion ExpandMember(const Bytes& packed, const MemberCall& call);

std::uint32_t Crc32Of(const Bytes& data);

// Test corpora, deterministic: English-like text, structured binary records and
// incompressible bytes.
Bytes TextCorpus(std::size_t size, std::uint32_t seed = 1);
Bytes BinaryCorpus(std::size_t size, std::uint32_t seed = 2);
Bytes RandomCorpus(std::size_t size, std::uint32_t seed = 3);

// Raw deflate (no zlib header) by zlib, the black-box peer.
Bytes ZlibDeflate(const Bytes& data, int level, int strategy = 0, int memLevel = 8);

// The traditional cipher, encrypting side, for members made in tests: 12 header
// bytes (the last one the CRC's high byte) and the encrypted data.
Bytes EncryptMember(const Bytes& packed, const std::string& password, std::uint32_t crc);

}  // namespace unpack_test
