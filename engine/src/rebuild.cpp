// Rebuild: a new catalogue from the local headers, then a rewrite that gives
// the archive a sound central directory again. What the local headers give is
// held against what the end record and the directory list (the count, the
// names and their offsets; without a directory, names that repeat, as
// overlapping or appended records leave them): when they differ the user is
// told how and asked, and only a yes replaces the archive by what was recovered.
#include <functional>
#include <string>
#include <unordered_set>
#include <unordered_map>
#include <vector>

#include "ascii_case.h"
#include "descriptor_check.h"
#include "engine/expand_check.h"
#include "engine/local_scan.h"
#include "platform/attributes.h"
#include "platform/msgbox.h"
#include "platform/replace_file.h"
#include "platform/zip_names.h"
#include "write_support.h"

namespace engine {
namespace {

constexpr std::size_t kNamesShown = 5;

// The first few of `names`, with ", ..." when there are more.
std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == kNamesShown) return list + ", ...";
        list += (list.empty() ? "" : ", ") + names[i];
    }
    return list;
}

// The names that more than one recovered entry carries, as overlapping or
// appended records leave them.
std::vector<std::string> RepeatedNames(const Catalogue& catalogue) {
    std::unordered_set<std::string> seen, reported;
    std::vector<std::string> names;
    for (const auto& entry : catalogue) {
        const std::string name(entry.DisplayName());
        if (!seen.insert(name).second && reported.insert(name).second) names.push_back(name);
    }
    return names;
}

// The entries of `from` that `other` has not at the same place under the same
// name: what the directory lists and the local headers do not give, or the other way round.
std::vector<std::string> NotIn(const Catalogue& from, const Catalogue& other) {
    std::unordered_set<std::string> places;
    auto place = [](const TZipEntry& entry) {
        return std::to_string(entry.Central.localHeaderOffset).append(1, '/').append(entry.StoredName());
    };
    for (const auto& entry : other) places.insert(place(entry));
    std::vector<std::string> names;
    for (const auto& entry : from)
        if (!places.count(place(entry))) names.push_back(std::string(entry.DisplayName()));
    return names;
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
    RecoveredPartly = false;
    // What the end record and the directory said; the archive keeps them, and
    // so does the catalogue, unless the rebuilt archive takes its place. A
    // catalogue read before another program changed the file no longer says
    // what the file's directory lists.
    const bool hadDirectory =
        IsOpen && (!ArchiveIdentity || ArchiveIdentity == platform::IdentityOfPath(platform::ResolvedPath(ArchiveName)));
    const bool wasOpen = IsOpen, wasValid = CatalogueValid;
    const engine::EndRecord listedEnd = EndRecord;
    engine::Catalogue listed = std::move(Catalogue);
    auto keepOld = [&]() {
        Catalogue = std::move(listed);
        CatalogueValid = wasValid;
        EndRecord = listedEnd;
        IsOpen = wasOpen;
        return false;
    };
    const SurvivingEntries surviving(listed);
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
        return keepOld();
    }
    Step("Searching for first local header...", 100, 100);

    if (file.Ok()) ArchiveOpened(file.Get());
    DescriptorConfirmer confirm(*this, file.Get());
    IsOpen = true;
    const std::uint64_t expected = listedEnd.entriesOnThisDisk;
    LocalScanResult scan = ScanLocalHeaders(file.Get(), static_cast<std::uint64_t>(first), std::ref(confirm),
                                            [&](std::size_t found) { StepCount("Rebuilding file...", found, expected); });
    file.Reset();
    // A cancel during the scan fails the check of the entry in hand: what was
    // found is no reason to rewrite the file.
    if (Cancel) return keepOld();
    Catalogue.Reserve(scan.Entries.size());
    for (auto& entry : scan.Entries) {
        surviving.Restore(*entry);
        Catalogue.Append(std::move(entry));
    }
    // An entry no reader can check is not written into a new directory.
    for (const auto& entry : Catalogue) {
        if (auto refusal = UnknownFormText(entry)) {
            EngineBox(ParentWindow, *refusal, MB_OK | MB_ICONSTOP);
            return keepOld();
        }
    }
    EndRecord.entriesOnThisDisk = Catalogue.Count();

    // What the local headers give against what the end record and the
    // directory list: every difference is told, and the recovered entries
    // take the archive's place only when the user says so.
    const std::vector<std::string> missing = hadDirectory ? NotIn(listed, Catalogue) : std::vector<std::string>{};
    // A directory read only in part lists too little to tell what it lacks.
    const std::vector<std::string> unlisted =
        hadDirectory && wasValid ? NotIn(Catalogue, listed) : std::vector<std::string>{};
    // Without a directory, records that repeat a name were overlapping or appended.
    const std::vector<std::string> repeated = hadDirectory ? std::vector<std::string>{} : RepeatedNames(Catalogue);
    const bool countDiffers = hadDirectory && Catalogue.Count() != expected;
    if (scan.Lost() || countDiffers || !missing.empty() || !unlisted.empty() || !repeated.empty()) {
        RecoveredPartly = true;
        const bool entriesLost = scan.Lost() || Catalogue.Count() < expected || !missing.empty() || !hadDirectory;
        std::string text = entriesLost ? "Not every entry could be recovered !"
                                       : "The local headers and the central directory disagree !";
        text += "\r\n\r\n" + std::to_string(Catalogue.Count()) + " Files recovered";
        if (scan.Lost())
            text += ", the data from offset " + std::to_string(scan.StoppedAt) + " on could not be read !";
        else if (countDiffers)
            text += ", the end record reports " + std::to_string(expected) + " Files in zip !";
        else
            text += " !";
        if (!missing.empty()) text += "\r\n\r\nListed in the central directory, not found : " + NameList(missing);
        if (!unlisted.empty()) text += "\r\n\r\nFound, not listed in the central directory : " + NameList(unlisted);
        if (!repeated.empty()) text += "\r\n\r\nNames found more than once : " + NameList(repeated);
        if (Catalogue.Empty()) {
            // Nothing recovered: writing would replace the file by an empty archive.
            ::MessageBox(nullptr, text + "\r\n\r\nThe file is left as it was.", kEngineCaption,
                         MB_OK | MB_ICONSTOP);
            return keepOld();
        }
        if (::MessageBox(nullptr, text + "\r\n\r\nReplace the archive by the recovered entries ?", kEngineCaption,
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
            return keepOld();
    }

    CatalogueValid = true;
    NeedsRewrite = true;
    CentralDirty = true;
    if (Flush()) return true;
    // The archive is as it was.
    return keepOld();
}

}  // namespace engine
