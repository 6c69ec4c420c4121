#include "platform/bounded_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// read(2) that goes on after a signal.
ssize_t ReadSome(int fd, char* buffer, std::size_t count) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, count);
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace

ReadOutcome ReadFileBounded(const std::string& path, std::size_t limit, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ReadOutcome::Failed;
    // Non-blocking only for the open; a pipe with a writer is then read as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ReadOutcome outcome = ReadOutcome::Complete;
    char buffer[16384];
    for (;;) {
        // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
        const std::size_t room = limit + 1 - text.size();
        ssize_t got = ReadSome(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (got < 0) {
            text.clear();
            outcome = ReadOutcome::Failed;
            break;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > limit) {
            text.resize(limit);
            outcome = ReadOutcome::TooLarge;
            break;
        }
    }
    ::close(fd);
    return outcome;
}

ReadOutcome ReadLineBounded(int fd, std::size_t limit, std::string& line) {
    line.clear();
    // A byte at a time: what follows the line belongs to whoever reads the descriptor next.
    char c;
    for (;;) {
        ssize_t got = ReadSome(fd, &c, 1);
        if (got < 0) {
            line.clear();
            return ReadOutcome::Failed;
        }
        if (got == 0 || c == '\n') return ReadOutcome::Complete;
        if (line.size() == limit) return ReadOutcome::TooLarge;
        line += c;
    }
}

}  // namespace platform
