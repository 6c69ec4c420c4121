// Temporary files: always created exclusively under an unguessable name, so no
// other process can plant a file or a link where the program will write. Each
// name carries the id of the process that made it ("FSY<pid>-XXXXXX", and the
// ".tarvo-<pid>-<serial>.part" files of extraction), so that a later run can
// tell the files of a run that was killed and remove them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platform {

// $TMPDIR when set and not empty, else /tmp.
std::string TempDirectory();

// Creates an empty file "<prefix><pid>-XXXXXX" in the temporary directory and
// returns its path, or an empty string when it cannot be created.
std::string GetTempFileName(const std::string& prefix = "FSY");

// As above, but hands back the file open for reading and writing.
HFILE CreateTempFile(std::string& path, const std::string& prefix = "FSY");

// The same in `dir`, under a hidden name (".FSY<pid>-XXXXXX") when `hidden`;
// `error` receives errno when the file cannot be made.
HFILE CreateTempFileIn(const std::string& dir, bool hidden, std::string& path, int& error);

// The name of a new file an extraction makes beside the final name of the
// file it writes, until that file is complete: ".tarvo-<pid>-<serial>.part"
// (the serial in 16 hex digits).
std::string NewPartName(std::uint64_t serial);

// The same beside a file on a diskette, whose 8.3 names hold no such name:
// "PPPPPSSS.$TV", the process id in 5 and the serial in 3 base-36 digits.
std::string NewDiskettePartName(std::uint64_t serial);
// Removes from the diskette folder `folder` ("A:\\DIR") the files of that
// form of processes that no longer exist.
void RemoveStaleDisketteParts(const std::string& folder);

// Removes from `dir` the temporary files ("FSY<pid>-XXXXXX", ".FSY<pid>-XXXXXX",
// ".tarvo-<pid>-<serial>.part") of this user's processes that no longer exist;
// those of running processes stay.
void RemoveStaleTempFiles(const std::string& dir);
// The same in the open folder `folder` (a descriptor, which stays open).
void RemoveStaleTempFilesAt(int folder);

// RemoveStaleTempFiles of the temporary directory, once per process.
void RemoveStaleTempFilesOnce();

}  // namespace platform
