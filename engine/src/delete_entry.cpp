// Taking entries out of the catalogue; the file follows at the next compaction.
#include "engine/zip_file.h"

namespace engine {

void TZipFile::DeleteEntry(std::size_t index) {
    if (!IsOpen || Spanned || !Catalogue.Valid(index)) return;
    NeedsRewrite = true;
    Catalogue.Remove(index);
}

void TZipFile::DeleteEntries(const std::vector<std::size_t>& indices) {
    if (!IsOpen || Spanned || indices.empty()) return;
    NeedsRewrite = true;
    Catalogue.RemoveAll(indices);
}

bool TZipFile::RemoveEntry(std::size_t index) {
    if (!IsOpen || Spanned || !Catalogue.Valid(index)) return false;
    Catalogue.Remove(index);
    return Compact();
}

}  // namespace engine
