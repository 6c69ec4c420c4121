// The one way an archive is rewritten. The new archive is written into a file
// of its own and only then takes the archive's place, so that the archive is
// whole at every moment, also when the process is killed:
// - on the host file system the new file is made exclusively beside the
//   archive (same directory, same file system), synced and renamed over it;
//   the directory is synced after the rename;
// - on a diskette, which has no room for a second copy and cannot rename, the
//   new archive is built in the temporary folder and copied over the archive;
//   that copy is kept, under a name the user is told, until the copy is done.
// A rewrite also holds the archive's advisory lock from start to end and
// refuses to start when the archive is no longer the file the catalogue was
// read from.
#pragma once

#include <cstdint>
#include <string>

#include "engine/zip_file.h"
#include "platform/file_lock.h"

namespace engine {

class ArchiveRewrite {
public:
    // Starts a rewrite of `zip`'s archive whose new file will take at least
    // `expectedSize` bytes. When it cannot start it has said why (Ok() false).
    ArchiveRewrite(TZipFile& zip, std::uint64_t expectedSize);
    // Deletes the new file unless it became the archive or was kept for the user.
    ~ArchiveRewrite();
    ArchiveRewrite(const ArchiveRewrite&) = delete;
    ArchiveRewrite& operator=(const ArchiveRewrite&) = delete;

    bool Ok() const { return handle_ != HFILE_ERROR; }
    // The new file, open for reading and writing, until Commit.
    HFILE Handle() const { return handle_; }
    const std::string& Path() const { return path_; }

    // Puts the complete new file in the archive's place. False, with the reason
    // shown, when it could not; the archive is then as it was (on a diskette a
    // failed copy may have damaged it, and the message names the kept copy).
    bool Commit();

private:
    bool StartBeside(std::uint64_t expectedSize);
    bool CommitBeside();
    bool CommitByCopy();

    TZipFile& zip_;
    platform::FileLock lock_;
    std::string target_;  // the archive's own file, links resolved
    std::string path_;
    HFILE handle_ = HFILE_ERROR;
    bool beside_ = false;
    bool settled_ = false;  // the new file became the archive or is kept
};

}  // namespace engine
