#include "member_expander.h"

#include <algorithm>

#include "platform/winmsg.h"
#include "velunpack/velunpack.h"

namespace sfx {
namespace {

// Handle values passed through the library; the channel knows its file and sink.
constexpr std::int32_t kArchiveHandle = 1;
constexpr std::int32_t kOutputHandle = 2;

class MemberChannel final : public platform::MessageWindow {
public:
    MemberChannel(ByteSource& source, const Entry& entry, OutputSink* sink)
        : source_(source), next_(entry.dataAt), end_(entry.dataAt + entry.packedSize), outputLeft_(entry.size),
          sink_(sink) {}

    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
        if (msg == UM_READBLOCK) {
            IOBLOCK& io = *IoBlockFrom(lParam);
            const auto want = static_cast<std::size_t>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(io.cbRequested, 0)), end_ - next_));
            if (want > 0 && !source_.ReadAt(next_, io.lpBuffer, want)) {
                readFailed_ = true;
                io.cbDone = -1;
                return 0;
            }
            next_ += want;
            io.cbDone = static_cast<std::int32_t>(want);
        } else if (msg == UM_WRITEBLOCK) {
            IOBLOCK& io = *IoBlockFrom(lParam);
            const auto size = static_cast<std::size_t>(std::max(io.cbRequested, 0));
            // The library bounds what it writes by the size it was given; of 4 GiB
            // and more that is no bound, and the entry's own size is kept here.
            if (size > outputLeft_) {
                overrun_ = true;
                io.cbDone = 0;
                return 0;
            }
            outputLeft_ -= size;
            io.cbDone = !sink_ || sink_->Write(io.lpBuffer, size) ? io.cbRequested : 0;
        }
        return 0;
    }

    bool ReadFailed() const { return readFailed_; }
    bool Overrun() const { return overrun_; }

private:
    ByteSource& source_;
    std::uint64_t next_;
    std::uint64_t end_;
    std::uint64_t outputLeft_;
    OutputSink* sink_;
    bool readFailed_ = false;
    bool overrun_ = false;
};

// A size as the library takes it: 32 bits, all ones for 4 GiB and more.
std::int32_t LibrarySize(std::uint64_t size) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu)));
}

}  // namespace

ExpandStatus ExpandEntry(ByteSource& source, const Entry& entry, const std::string& password, OutputSink* sink) {
    MemberChannel channel(source, entry, sink);
    std::uint32_t crc = 0;
    const std::int16_t result = EXTRACT(&channel, kArchiveHandle, sink ? kOutputHandle : 0,
                                        LibrarySize(entry.packedSize), LibrarySize(entry.size), &crc, entry.method,
                                        entry.flags, 1, password.c_str());
    if (result == VELUNPACK_NOTHING_DONE) return ExpandStatus::kNoMemory;
    if (channel.Overrun()) return ExpandStatus::kDamaged;  // more data than the archive records
    if (result == VELUNPACK_SHORT_WRITE) return ExpandStatus::kWriteFailed;
    if (channel.ReadFailed()) return ExpandStatus::kReadFailed;
    if (result != VELUNPACK_DONE) return ExpandStatus::kDamaged;
    return crc == entry.crc ? ExpandStatus::kOk : ExpandStatus::kCrcMismatch;
}

}  // namespace sfx
