// Compaction and the in-place central directory write, called by Flush and
// Close. Neither is built yet: both report that nothing was written, so a
// caller never takes a pending change for a committed one.
#include "engine/zip_file.h"

namespace engine {

bool TZipFile::Compact() { return false; }

bool TZipFile::WriteCentralDirectory() { return false; }

}  // namespace engine
