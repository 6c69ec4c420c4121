// Reading a small text whole, with a ceiling: a settings file, a comment or a
// password file named by the user may turn out to be a device or a huge file
// (/dev/zero), and must then cost no more than the ceiling to find out.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class ReadOutcome {
    Complete,  // the whole file, at most `limit` bytes, is in `text`
    TooLarge,  // there was more than `limit` bytes; `text` holds the first `limit`
    Failed,    // it could not be opened or read; `text` is empty
};

// Reads the file at `path`. Opening never waits (a FIFO without a writer
// reads as empty).
ReadOutcome ReadFileBounded(const std::string& path, std::size_t limit, std::string& text);

// Reads from an open descriptor up to the first line feed (not kept) or its
// end, at most `limit` bytes; the descriptor stays open and nothing after the
// line feed is consumed.
ReadOutcome ReadLineBounded(int fd, std::size_t limit, std::string& line);

}  // namespace platform
