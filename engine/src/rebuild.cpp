// Rebuild: a new catalogue from the local headers, then a rewrite that gives
// the archive a sound central directory again. The user is told when fewer
// entries come back than the end record counted, or when names repeat (records
// that overlap or were appended): the rewrite keeps only what was recovered.
#include <functional>
#include <string>
#include <unordered_set>

#include "ascii_case.h"
#include "descriptor_check.h"
#include "engine/local_scan.h"
#include "platform/msgbox.h"
#include "write_support.h"

namespace engine {
namespace {

// The names that more than one recovered entry carries (the first few), as
// overlapping or appended records leave them.
std::string RepeatedNames(const Catalogue& catalogue) {
    constexpr std::size_t kShown = 5;
    std::unordered_set<std::string> seen, reported;
    std::string list;
    for (const auto& entry : catalogue) {
        if (seen.insert(entry->DisplayName).second || !reported.insert(entry->DisplayName).second) continue;
        if (reported.size() > kShown) {
            list += ", ...";
            break;
        }
        list += (list.empty() ? "" : ", ") + entry->DisplayName;
    }
    return list;
}

}  // namespace

bool TZipFile::RebuildFile(const std::string& name) {
    if (IsOpen) Close();
    FreeCatalogue();
    ArchiveName = name;
    IsSfx = EndsInExe(name);
    SfxLength = 0;
    Spanned = false;
    CurrentDisk = 0;
    EndRecord = engine::EndRecord{};
    return Rebuild();
}

bool TZipFile::Rebuild() {
    if (Spanned) return false;
    Catalogue.Clear();
    CatalogueValid = false;

    ScopedHandle file(_lopen(ArchiveName, OF_READ));
    if (IsSfx) {
        Step("Searching for EXE part...", 0, 100);
        long first = file.Ok() ? FindFirstLocalHeader(file.Get()) : -1;
        SfxLength = first > 0 ? static_cast<std::uint32_t>(first) : 0;
        Step("Searching for EXE part...", 100, 100);
    }
    Step("Searching for first local header...", 0, 100);
    long first = file.Ok() ? FindFirstLocalHeader(file.Get()) : -1;
    if (first < 0) {
        ::MessageBox(nullptr, "No zip header found in file !", kEngineCaption, MB_OK | MB_ICONSTOP);
        return false;
    }
    Step("Searching for first local header...", 100, 100);

    if (file.Ok()) ArchiveOpened(file.Get());
    DescriptorConfirmer confirm(*this, file.Get());
    IsOpen = true;
    const std::uint16_t expected = EndRecord.entriesOnThisDisk;
    LocalScanResult scan = ScanLocalHeaders(file.Get(), static_cast<std::uint64_t>(first), std::ref(confirm),
                                            [&](std::size_t found) {
                                                Step("Rebuilding file...", static_cast<std::uint16_t>(found), expected);
                                            });
    file.Reset();
    Catalogue.Reserve(scan.Entries.size());
    for (auto& entry : scan.Entries) Catalogue.Append(std::move(entry));
    EndRecord.entriesOnThisDisk = static_cast<std::uint16_t>(Catalogue.Count());

    const std::string repeated = RepeatedNames(Catalogue);
    if (scan.Lost() || Catalogue.Count() < expected || !repeated.empty()) {
        std::string text = "Not every entry could be recovered !\r\n\r\n" + std::to_string(Catalogue.Count()) +
                           " Files recovered";
        if (scan.Lost())
            text += ", the data from offset " + std::to_string(scan.StoppedAt) + " on could not be read !";
        else if (Catalogue.Count() < expected)
            text += ", the end record reports " + std::to_string(expected) + " Files in zip !";
        else
            text += " !";
        if (!repeated.empty()) text += "\r\n\r\nNames found more than once : " + repeated;
        if (Catalogue.Empty()) text += "\r\n\r\nThe file is left as it was.";
        ::MessageBox(nullptr, text, kEngineCaption, MB_OK | MB_ICONSTOP);
    }
    // Nothing recovered: writing would replace the file by an empty archive.
    if (Catalogue.Empty()) return false;

    CatalogueValid = true;
    NeedsRewrite = true;
    CentralDirty = true;
    return Flush();
}

}  // namespace engine
