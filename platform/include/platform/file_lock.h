// The advisory lock that keeps two of this program's processes (or windows)
// from changing one archive at the same time. It is an flock on the file, held
// through a descriptor of its own, so opening and closing the file elsewhere
// in the process leaves it alone.
#pragma once

#include <optional>
#include <string>

#include "platform/replace_file.h"

namespace platform {

class FileLock {
public:
    enum class Result {
        Locked,   // the lock is ours
        Held,     // another holder has it
        NoLock,   // the file cannot be locked (not a host file, or gone)
    };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the file `path` names without waiting. A file that was
    // replaced under that name while the lock was being taken is locked again
    // under its new identity, so the lock always belongs to what the name holds.
    Result TryLock(const std::string& path);
    // The identity of the locked file at the moment it was locked.
    const std::optional<FileIdentity>& Identity() const { return identity_; }
    void Release();

private:
    int fd_ = -1;
    std::optional<FileIdentity> identity_;
};

}  // namespace platform
