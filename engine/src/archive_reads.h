// The workers' reads of an archive: a descriptor of their own on the file the
// main thread reads, and positioned reads of it through a window.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace engine {

inline constexpr std::size_t kReadAhead = 256u << 10;

// Opens `name` again for reading, when it is still the file `same` (the main
// thread's); -1 otherwise. `length` receives its size.
int OpenArchiveAgain(const std::string& name, const std::optional<platform::HostFileId>& same, std::uint64_t& length);

// Positioned reads of the archive through a window, so that the headers and
// data of neighbouring small entries cost one system call.
class ArchiveReads {
public:
    ArchiveReads(int fd, std::uint64_t length) : fd_(fd), length_(length) {}
    std::uint64_t Length() const { return length_; }

    // Up to `count` bytes at `at` (fewer at the end of the file); -1 when a
    // read failed, errno telling why.
    long Read(std::uint64_t at, std::uint8_t* out, std::size_t count) {
        if (count >= kReadAhead / 2) return ReadFile(at, out, count);
        if (at < windowAt_ || at + count > windowAt_ + filled_) {
            if (!window_) window_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAhead);
            filled_ = 0;
            const long got = ReadFile(at, window_.get(), kReadAhead);
            if (got < 0) return -1;
            filled_ = static_cast<std::size_t>(got);
            windowAt_ = at;
        }
        const std::uint64_t end = windowAt_ + filled_;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - std::min(at, end)));
        if (n) std::memcpy(out, window_.get() + (at - windowAt_), n);
        return static_cast<long>(n);
    }

private:
    long ReadFile(std::uint64_t at, std::uint8_t* out, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return -1;
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<long>(done);
    }

    int fd_;
    std::uint64_t length_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::size_t filled_ = 0;
    std::uint64_t windowAt_ = 0;
};

// Where the data of the entry whose local header stands at `offset` starts,
// when that header is there (ListRun::SkipLocalHeader's judgement).
std::optional<std::uint64_t> DataStart(ArchiveReads& reads, std::uint64_t offset);

}  // namespace engine
