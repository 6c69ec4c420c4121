// File handles: the program's one way to reach files. A handle stands for a host
// file descriptor or for a file on another medium (a diskette image) whose
// provider claims the path; both sit behind the same small interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using HFILE = std::int32_t;
inline constexpr HFILE HFILE_ERROR = -1;

// Open modes of _lopen.
inline constexpr int OF_READ = 0;
inline constexpr int OF_WRITE = 1;
inline constexpr int OF_READWRITE = 2;

// Seek origins of _llseek.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// Attribute argument of _lcreat: 0 normal, 1 read-only (after closing).
HFILE _lcreat(const std::string& path, int attribute);
HFILE _lopen(const std::string& path, int mode);
// Return the bytes transferred, or -1 on an error.
long _hread(HFILE file, void* buffer, long count);
long _hwrite(HFILE file, const void* buffer, long count);
// Returns the new position, or -1.
long _llseek(HFILE file, long offset, int origin);
// Returns 0, or HFILE_ERROR for an unknown handle or a failed close.
HFILE _lclose(HFILE file);

namespace platform {

// Which host file an open handle is: its device and inode.
struct HostFileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const HostFileId&) const = default;
};

// One open file. Read and Write return the bytes moved or -1.
class FileBackend {
public:
    virtual ~FileBackend() = default;
    virtual long Read(void* buffer, long count) = 0;
    virtual long Write(const void* buffer, long count) = 0;
    virtual long Seek(long offset, int origin) = 0;
    virtual long Size() = 0;
    virtual bool Sync() = 0;
    virtual bool Close() = 0;
    // Cuts the file to `length` bytes; false where the medium cannot.
    virtual bool Truncate(long /*length*/) { return false; }
    // The host descriptor behind the file, or -1 for another medium.
    virtual int HostDescriptor() { return -1; }
    // Starts writing `length` bytes from `offset` to the medium without
    // waiting for them; a later Sync then has less left to wait for.
    virtual void StartWriteBack(long /*offset*/, long /*length*/) {}
    // Copies up to `count` bytes from the current position of `source` to this
    // file's inside the kernel, both positions moving on; the bytes copied, or
    // -1 where that cannot be done (then nothing was copied).
    virtual long CopyFrom(FileBackend& /*source*/, long /*count*/) { return -1; }
};

// A medium that owns some paths (for instance "a:" names on a diskette image).
class FileProvider {
public:
    virtual ~FileProvider() = default;
    virtual bool Claims(const std::string& path) const = 0;
    virtual std::unique_ptr<FileBackend> Open(const std::string& path, int mode) = 0;
    virtual std::unique_ptr<FileBackend> Create(const std::string& path) = 0;
    virtual bool Delete(const std::string& path) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual std::optional<std::uint64_t> FreeSpace(const std::string& path) = 0;
    // Directories; a medium that keeps none refuses both.
    virtual bool MakeDirectory(const std::string&) { return false; }
    virtual bool RemoveDirectory(const std::string&) { return false; }
};

// Providers are asked in the order they were registered; unclaimed paths are host paths.
void RegisterFileProvider(std::shared_ptr<FileProvider> provider);
void UnregisterFileProvider(const std::shared_ptr<FileProvider>& provider);

// A backend over an open host descriptor, which it then owns.
std::unique_ptr<FileBackend> WrapHostDescriptor(int fd);
// The same over a descriptor that stays its caller's: closing the handle
// leaves it open (the caller closes it, after the handle).
std::unique_ptr<FileBackend> LendHostDescriptor(int fd);

// What OpenDescribed learnt from the opened descriptor: the DOS attribute byte,
// the host mode (st_mode), the size (0 for a directory), the modification and the access time.
struct OpenedFileFacts {
    std::uint16_t attributes = 0;
    std::uint32_t mode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t accessed = 0;
};
// Opens a host file for reading and describes it in the same step, one open and
// one fstat. Never waits (a FIFO opens at once and reads as empty). HFILE_ERROR
// when it cannot be opened or when a provider owns the path.
HFILE OpenDescribed(const std::string& path, OpenedFileFacts& facts);
// The same facts from one look at a host path (a link followed), without
// opening it; false when it cannot be looked at or when a provider owns the path.
bool LookUpDescribed(const std::string& path, OpenedFileFacts& facts);

// From now on the handle collects writes in a buffer of `capacity` bytes that
// reaches the file when it fills, before reads and far seeks, and at Sync and
// Close; seeks within the buffered bytes cost nothing. With `writeBehind`,
// each buffer that reaches the file is also sent on to the medium at once (for
// a file that will be synced: the sync then overlaps the writing). False for
// an unknown handle.
bool BufferWrites(HFILE file, std::size_t capacity, bool writeBehind = false);

// From now on reads of the handle come from a window of `capacity` bytes read
// ahead of them (see read_ahead.h); for a file read front to back in many small
// pieces. False for an unknown handle.
bool BufferReads(HFILE file, std::size_t capacity);

// Puts an already open backend behind a new handle.
HFILE RegisterHandle(std::unique_ptr<FileBackend> backend);
std::size_t OpenHandleCount();

// Creates a file that does not exist yet, for reading and writing: never one
// that stands, or appeared meanwhile, under that name. HFILE_ERROR when the
// name is taken or the file cannot be made.
HFILE CreateNewFile(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
bool FileExists(const std::string& path);
// The host file behind a handle; nothing for other media and unknown handles.
std::optional<HostFileId> HostIdentityOf(HFILE file);
// Creates one directory (its parent must exist); false when it exists already or cannot be made.
bool MakeDirectory(const std::string& path);
// Removes an empty directory; false when it is not empty, not a directory or cannot be removed.
bool RemoveDirectory(const std::string& path);
// Size of an open file, -1 for an unknown handle.
long FileLength(HFILE file);
// Writes the file's data through to the medium.
bool FlushFile(HFILE file);
// Copies up to `count` bytes between two open host files without passing them
// through the program (both positions move on); the bytes copied, or -1 when
// the files do not allow it. Callers copy what is left the ordinary way.
long CopyBetween(HFILE from, HFILE to, long count);
// Cuts an open file to `length` bytes (what followed is gone).
bool TruncateHandle(HFILE file, long length);
// The host descriptor of an open file, -1 for a file on another medium.
int HostDescriptorOf(HFILE file);
// True when no provider claims the path: a file of the host file system.
bool IsHostPath(const std::string& path);
// Bytes free on the medium holding path (the path itself need not exist).
std::optional<std::uint64_t> DiskFreeBytes(const std::string& path);

}  // namespace platform
