// An open file on a FAT12 volume. Calls return byte counts so that a file
// handle layer can wrap it: a write that comes back short means the medium is
// full; -1 means an error (see lastStatus()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fat12/directory_entry.h"
#include "platform/fat12/status.h"
#include "platform/fat12/volume.h"

namespace platform::fat12 {

class Fat12File {
public:
    enum Origin { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    ~Fat12File();
    Fat12File(const Fat12File&) = delete;
    Fat12File& operator=(const Fat12File&) = delete;

    // Bytes read, 0 at the end of the file, -1 on error.
    long read(void* buffer, std::size_t count);
    // Bytes written; fewer than count when the medium filled up; -1 on error.
    // Writing past the end first fills the gap with zeros.
    long write(const void* buffer, std::size_t count);
    // The new position, or -1 for a position before the start. A position
    // after the end is allowed.
    long seek(long offset, Origin origin);
    // Cuts the file to `length` bytes and frees the clusters behind them (a
    // longer length fills with zeros); the position is left where it was.
    bool truncate(std::uint32_t length);
    std::uint32_t size() const { return entry_.size; }
    std::uint32_t position() const { return position_; }
    // Writes the directory entry; false when that failed. Further calls fail.
    bool close();
    bool isOpen() const { return open_; }
    Status lastStatus() const { return status_; }

private:
    friend class Fat12Volume;
    Fat12File(std::shared_ptr<Fat12Volume> volume, const EntryLocation& where, const DirectoryEntry& entry,
              std::vector<std::uint16_t> chain, OpenMode mode);
    // Writes count bytes (zeros when data is null) at the current position.
    long writeAt(const std::uint8_t* data, std::size_t count);
    bool storeEntry();

    std::shared_ptr<Fat12Volume> volume_;
    EntryLocation where_;
    DirectoryEntry entry_;
    std::vector<std::uint16_t> chain_;
    OpenMode mode_;
    std::uint32_t position_ = 0;
    bool open_ = true;
    bool modified_ = false;
    Status status_ = Status::Ok;
};

}  // namespace platform::fat12
