// Sort: the catalogue ordered by name, then a rewrite in that order.
#include <algorithm>
#include <numeric>

#include "engine/expand_check.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"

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
    // Records are moved as they are; one whose form no reader can check is not
    // moved at all, so what comes out is never less readable than what went in.
    for (const auto& entry : Catalogue) {
        if (auto refusal = UnknownFormText(entry)) {
            EngineBox(ParentWindow, *refusal, MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    const std::size_t count = Catalogue.Count();
    const auto total = static_cast<std::uint16_t>(std::min<std::size_t>(count, 0xFFFF));
    Step("Sorting files...", 0, total);
    // A stable sort: entries whose names differ only in case keep their order,
    // and large archives are sorted in n log n rather than n squared steps.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return SortsBefore(Catalogue[x].DisplayName(), Catalogue[y].DisplayName());
    });
    Catalogue.Reorder(order);
    Step("Sorting files...", total, total);
    Step(" ", 0, 1);
    NeedsRewrite = true;
    CentralDirty = true;
    if (Flush()) return true;
    // The archive is as it was: so is the catalogue.
    std::vector<std::size_t> back(count);
    for (std::size_t k = 0; k < count; ++k) back[order[k]] = k;
    Catalogue.Reorder(back);
    return false;
}

}  // namespace engine
