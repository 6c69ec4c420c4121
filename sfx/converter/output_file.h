// An output file written under a temporary name beside its final place and
// renamed over it only when complete, so a failed conversion leaves nothing
// half-written and an existing file is replaced in one step.
#pragma once

#include <sys/types.h>

#include <string>

namespace sfx {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes an uncommitted temporary file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (exclusively) in the folder of `path`.
    bool Create(const std::string& path, std::string& error);
    bool Write(const void* data, std::size_t size, std::string& error);
    // Gives the file `mode` (less the umask), flushes it to disk and renames it to its final name.
    bool Commit(mode_t mode, std::string& error);

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace sfx
