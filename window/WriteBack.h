// Writing a changed working copy back into its archive: the file is packed
// alone into a one-entry archive in a temporary file, whose entry then takes
// the place of the old one's data, sizes, CRC, method, time and date.
#pragma once

#include <cstddef>
#include <string>

class ArchiveEngine;

enum class WriteBackResult {
    Replaced,
    Declined,  // the user kept the archive as it was
    Spanned,   // refused: an archive spread over diskettes is not rewritten
    Failed,
};

// Asks "File has changed, update Zip file ?" first. An entry that was
// encrypted is encrypted again with `password`, the one it was extracted with.
WriteBackResult WriteBack(ArchiveEngine& archive, std::size_t index, const std::string& path,
                          const std::string& password);
