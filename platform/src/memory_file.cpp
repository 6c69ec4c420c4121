/*
 * Serves file reads, writes and seeks from a caller's string, which it refers to and does not
 * copy, so the string must outlive the backend. Reads and writes share one position, and each
 * moves it by the bytes it really handled. A write that meets the size limit stores what fits and
 * returns the short count.
 */
#include "platform/memory_file.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

class MemoryFile final : public FileBackend {
public:
    MemoryFile(std::string& bytes, std::size_t limit) : bytes_(bytes), limit_(limit) {}

    long Read(void* buffer, long count) override {
        if (count < 0) return -1;
        // The inner min keeps the subtraction from wrapping when a seek went past the end; nothing
        // is left to read then.
        const std::size_t n = std::min(static_cast<std::size_t>(count), bytes_.size() - std::min(at_, bytes_.size()));
        if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    long Write(const void* buffer, long count) override {
        if (count < 0) return -1;
        const std::size_t room = limit_ > at_ ? limit_ - at_ : 0;
        const std::size_t n = std::min(static_cast<std::size_t>(count), room);
        // A seek past the end leaves a gap, which is filled with zeros here.
        if (bytes_.size() < at_ + n) bytes_.resize(at_ + n, '\0');
        if (n > 0) std::memcpy(bytes_.data() + at_, buffer, n);
        at_ += n;
        return static_cast<long>(n);
    }
    long Seek(long offset, int origin) override {
        const long base = origin == FILE_BEGIN ? 0 : origin == FILE_CURRENT ? static_cast<long>(at_) : Size();
        if (base + offset < 0) return -1;
        at_ = static_cast<std::size_t>(base + offset);
        return base + offset;
    }
    long Size() override { return static_cast<long>(bytes_.size()); }
    bool Sync() override { return true; }
    bool Close() override { return true; }
    bool Truncate(long length) override {
        if (length < 0) return false;
        bytes_.resize(static_cast<std::size_t>(length));
        return true;
    }

private:
    std::string& bytes_;
    std::size_t limit_;
    std::size_t at_ = 0;
};

}  // namespace

std::unique_ptr<FileBackend> MemoryFileOver(std::string& bytes, std::size_t limit) {
    return std::make_unique<MemoryFile>(bytes, limit);
}

}  // namespace platform
