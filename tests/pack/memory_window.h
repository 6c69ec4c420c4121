// A message window that plays the engine's part for COMPRESS in tests: it serves
// the input from memory, collects the output per handle and records every request.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/winmsg.h"

namespace packtest {

struct Request {
    platform::UINT msg;
    std::int32_t hFile = 0;
    std::int32_t cbRequested = 0;
    std::uint64_t bufferOffset = 0;  // reads: where in the caller's buffer (relative to the first read)
    platform::WPARAM wParam = 0;
};

class MemoryWindow : public platform::MessageWindow {
public:
    explicit MemoryWindow(std::vector<std::uint8_t> input) : input_(std::move(input)) {}

    // Input shaping.
    std::size_t maxChunk = SIZE_MAX;   // at most this many bytes per read
    int failAfterReads = -1;           // the read after this many successful ones gives -1
    std::int32_t overDeliver = 0;      // claim this many bytes more than were copied (a faulty handler)
    // Output shaping: after this many writes, store newHandle in hFile.
    int switchAfterWrites = -1;
    std::int32_t newHandle = 0;
    // Called on every UM_PROGRESS (e.g. to try a second COMPRESS).
    std::function<void()> onProgress;
    // Generated input instead of a stored one: fills the buffer, gives the count.
    std::function<std::size_t(std::uint8_t*, std::size_t)> generator;

    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override;

    std::map<std::int32_t, std::vector<std::uint8_t>> output;  // by handle
    std::vector<Request> requests;
    std::vector<unsigned> progress;
    std::vector<std::int32_t> writeSizes;
    std::uint64_t bytesWritten = 0;
    bool keepOutput = true;

    // The output of every handle in write order.
    std::vector<std::uint8_t> AllOutput() const;

private:
    std::vector<std::uint8_t> input_;
    std::size_t readPos_ = 0;
    int reads_ = 0;
    int writes_ = 0;
    std::vector<std::int32_t> handleOrder_;
    const std::uint8_t* firstBuffer_ = nullptr;
};

}  // namespace packtest
