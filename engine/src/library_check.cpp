// The version check of the two codec libraries. Until the engine is bound to
// them every open proceeds; the binding replaces this file.
#include "engine/zip_file.h"

namespace engine {

bool TZipFile::CheckLibraries() { return true; }

}  // namespace engine
