// The second half of an add: local headers of the new entries, the kept
// entries of the old archive behind them, the central directory, and the
// replacement of the archive; also the commit that the rewrites end with.
#include "ascii_case.h"
#include "platform/msgbox.h"
#include "write_support.h"

namespace engine {

std::string ReplaceKey(std::string_view displayName) { return UpperAscii(NameKey(std::string(displayName))); }

std::unordered_set<std::string> ReplacedNames(const FileList& files, bool storePaths) {
    std::unordered_set<std::string> names;
    for (const auto& item : files) names.insert(ReplaceKey(TZipFile::StoredNameOf(item, storePaths)));
    return names;
}

bool TZipFile::FinishAdd(const FileList& files, bool storePaths, engine::Catalogue& fresh, ScopedHandle& archive,
                         ArchiveRewrite& temp, std::uint64_t writeEnd) {
    const HFILE out = temp.Handle();
    auto diskError = [&]() {
        EngineBox(ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
        return false;
    };

    // Local headers: each was written as soon as its entry was complete; the
    // pass keeps the progress the user knows.
    const std::size_t added = fresh.Count();
    Step("Updating local headers...", 0, 1);
    for (std::size_t j = 0; j < added; ++j)
        Step("Updating local headers...", static_cast<std::uint16_t>(j + 1), static_cast<std::uint16_t>(added));
    Overall("", 40, 100);
    if (_llseek(out, static_cast<long>(writeEnd), FILE_BEGIN) != static_cast<long>(writeEnd)) return diskError();

    // Merging the kept entries, adjacent records in joined runs.
    Step("Merging original file...", 0, 1);
    const std::uint64_t size = static_cast<std::uint64_t>(std::max(platform::FileLength(archive.Get()), 1L));
    std::uint64_t done = 0;
    std::uint64_t newPos = writeEnd;
    RunCopier runs(archive.Get(), out, CopyBuffer);
    auto copyFailed = [&](CopyResult result) {
        EngineBox(ParentWindow, CopyFaultText(runs, result), MB_OK | MB_ICONSTOP);
        return false;
    };
    // The upper-cased stored names of the list, made once: the same test as
    // InAddList without going through the whole list for every old entry.
    const auto replaced = ReplacedNames(files, storePaths);
    for (std::size_t i = 0; i < Catalogue.Count(); ++i) {
        if (Cancel) {
            Step(" ", 0, 1);
            Overall(" ", 0, 1);
            return false;
        }
        const TZipEntry& old = Catalogue[i];
        if (replaced.count(ReplaceKey(old.DisplayName()))) {
            if (CopyResult r = runs.Flush(); r != CopyResult::Ok) return copyFailed(r);
            done += old.Central.compressedSize;
        } else {
            std::uint64_t length = 0;
            if (CopyResult r = runs.Add(old, length); r != CopyResult::Ok) return copyFailed(r);
            auto kept = std::make_unique<TZipEntry>(old);
            kept->Central.localHeaderOffset = newPos;
            fresh.Append(std::move(kept));
            newPos += length;
            done += length;
        }
        Step("Merging original file...", static_cast<std::uint16_t>(std::min<std::uint64_t>(done * 100 / size, 100)),
             100);
    }
    if (CopyResult r = runs.Flush(); r != CopyResult::Ok) return copyFailed(r);
    Step(" ", 0, 1);
    Overall("", 60, 100);

    // The central directory goes into the new file; nothing after it survives.
    engine::EndRecord end = EndRecord;
    end.centralDirectoryOffset = newPos;
    if (!WriteDirectoryTo(*this, out, fresh, end)) return diskError();
    // A record stored after a longer deflated try leaves bytes behind the end.
    const long finalLength = Position(out);
    if (platform::FileLength(out) > finalLength && !platform::TruncateHandle(out, finalLength)) return diskError();
    archive.Reset();
    Overall("", 80, 100);

    bool result = CommitRewrite(fresh, end, temp);
    Step(" ", 0, 1);
    Overall("", 0, 1);
    return result;
}

bool TZipFile::CommitRewrite(engine::Catalogue& rewritten, const engine::EndRecord& end, ArchiveRewrite& temp) {
    if (!temp.Commit()) return false;
    Catalogue = std::move(rewritten);
    EndRecord = end;
    NeedsRewrite = false;
    CentralDirty = false;
    return true;
}

}  // namespace engine
