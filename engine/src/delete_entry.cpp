// Taking entries out of the catalogue; the file follows at the next compaction.
#include "engine/zip_file.h"

namespace engine {

void TZipFile::DeleteEntry(std::size_t index) {
    if (!IsOpen || Spanned || !Catalogue.Valid(index)) return;
    NeedsRewrite = true;
    Catalogue.Remove(index);
}

bool TZipFile::RemoveEntry(std::size_t index) {
    if (!IsOpen || Spanned || !Catalogue.Valid(index)) return false;
    Catalogue.Remove(index);
    return Compact();
}

}  // namespace engine
