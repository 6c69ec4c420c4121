// Rebuild: a new catalogue from the local headers, then a rewrite that gives
// the archive a sound central directory again. The user is told when fewer
// entries come back than the end record counted, or when names repeat (records
// that overlap or were appended): the rewrite keeps only what was recovered.
#include <functional>
#include <string>
#include <unordered_set>
#include <unordered_map>

#include "ascii_case.h"
#include "descriptor_check.h"
#include "engine/local_scan.h"
#include "platform/attributes.h"
#include "platform/msgbox.h"
#include "platform/zip_names.h"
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
        const std::string name(entry.DisplayName());
        if (seen.insert(name).second || !reported.insert(name).second) continue;
        if (reported.size() > kShown) {
            list += ", ...";
            break;
        }
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// What a central directory read before the rebuild still tells about its
// entries and local headers do not: the system that made each one and its
// attributes (on Unix the file's mode). An entry found again is known by the
// position of its local header and its name bytes, or, where the offsets were
// wrong, by name bytes, CRC and compressed size. Entries the directory does
// not describe keep what the local header says, unless an extra field shows
// they come from Unix.
class SurvivingEntries {
public:
    explicit SurvivingEntries(const Catalogue& catalogue) {
        for (std::size_t i = 0; i < catalogue.Count(); ++i) {
            const TZipEntry& e = catalogue[i];
            Known known{std::string(e.StoredName()), e.Central};
            byOffset_.emplace(e.Central.localHeaderOffset, known);
            byName_.emplace(known.name, known);
        }
    }

    // Gives a recreated entry back what its earlier record said.
    void Restore(TZipEntry& entry) const {
        const CentralHeader* old = nullptr;
        if (auto at = byOffset_.find(entry.Central.localHeaderOffset);
            at != byOffset_.end() && at->second.name == entry.StoredName()) {
            old = &at->second.central;
        } else if (auto named = byName_.find(std::string(entry.StoredName()));
                   named != byName_.end() && named->second.central.crc32 == entry.Central.crc32 &&
                   named->second.central.compressedSize == entry.Central.compressedSize) {
            old = &named->second.central;
        }
        if (old) {
            entry.Central.versionMadeBy = old->versionMadeBy;
            entry.Central.hostSystem = old->hostSystem;
            entry.Central.internalAttributes = old->internalAttributes;
            entry.Central.externalAttributes = old->externalAttributes;
        } else if (MadeOnUnix(entry)) {
            // The name bytes are its creator's; its mode is lost, and a Unix
            // entry without one would come out with no permissions at all.
            const bool directory = !entry.StoredName().empty() && entry.StoredName().back() == '/';
            entry.Central.hostSystem = platform::ZIP_HOST_UNIX;
            entry.Central.externalAttributes =
                (platform::UnixModeFromDos(directory ? platform::FA_DIRECTORY : 0) << 16) |
                (directory ? platform::FA_DIRECTORY : 0);
        } else {
            return;
        }
        entry.SetDisplayName(
            DisplayNameFromStored(entry.StoredName(), entry.Central.flags, entry.Central.hostSystem, entry.Extra()));
    }

private:
    // Extra fields that only Unix ports write (Info-ZIP's "UX", "ux" and "Ux",
    // PKWARE's Unix field) tell that an entry found in its local header alone
    // was made on Unix.
    static bool MadeOnUnix(const TZipEntry& entry) {
        for (std::uint16_t id : {0x5855, 0x7875, 0x7855, 0x000d})
            if (FindExtraBlock(entry.Extra(), id)) return true;
        return false;
    }

    struct Known {
        std::string name;
        CentralHeader central;
    };
    std::unordered_map<std::uint64_t, Known> byOffset_;
    std::unordered_map<std::string, Known> byName_;
};

}  // namespace

bool TZipFile::RebuildFile(const std::string& name) {
    if (IsOpen) Close();
    FreeCatalogue();
    ArchiveName = name;
    IsSfx = SelfExtractingFile(name);
    SfxLength = 0;
    Spanned = false;
    CurrentDisk = 0;
    EndRecord = engine::EndRecord{};
    return Rebuild();
}

bool TZipFile::Rebuild() {
    if (Spanned) return false;
    Cancel = false;
    const SurvivingEntries surviving(Catalogue);
    Catalogue.Clear();
    CatalogueValid = false;

    ScopedHandle file(_lopen(ArchiveName, OF_READ));
    if (IsSfx) {
        Step("Searching for EXE part...", 0, 100);
        long first = file.Ok() ? FindFirstLocalHeader(file.Get()) : -1;
        SfxLength = first > 0 ? static_cast<std::uint64_t>(first) : 0;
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
    const std::uint64_t expected = EndRecord.entriesOnThisDisk;
    LocalScanResult scan = ScanLocalHeaders(file.Get(), static_cast<std::uint64_t>(first), std::ref(confirm),
                                            [&](std::size_t found) { StepCount("Rebuilding file...", found, expected); });
    file.Reset();
    // A cancel during the scan fails the check of the entry in hand: what was
    // found is no reason to rewrite the file.
    if (Cancel) return false;
    Catalogue.Reserve(scan.Entries.size());
    for (auto& entry : scan.Entries) {
        surviving.Restore(*entry);
        Catalogue.Append(std::move(entry));
    }
    EndRecord.entriesOnThisDisk = Catalogue.Count();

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
