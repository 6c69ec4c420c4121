// Sort: the catalogue ordered by name, then a rewrite in that order.
#include <algorithm>

#include "engine/zip_file.h"

namespace engine {
namespace {

unsigned char Lower(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

}  // namespace

bool TZipFile::SortsBefore(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

bool TZipFile::Sort() {
    if (Spanned || !IsOpen) return false;
    const std::size_t count = Catalogue.Count();
    const auto total = static_cast<std::uint16_t>(std::min<std::size_t>(count, 0xFFFF));
    Step("Sorting files...", 0, total);
    // A stable sort: entries whose names differ only in case keep their order,
    // and large archives are sorted in n log n rather than n squared steps.
    Catalogue.StableSort(
        [](const TZipEntry& x, const TZipEntry& y) { return SortsBefore(x.DisplayName(), y.DisplayName()); });
    Step("Sorting files...", total, total);
    Step(" ", 0, 1);
    NeedsRewrite = true;
    CentralDirty = true;
    return Flush();
}

}  // namespace engine
