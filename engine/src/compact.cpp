// Compaction: the records of the catalogue's entries, in order, into a new
// file that then takes the archive's place. The archive is only read until then.
#include "platform/msgbox.h"
#include "write_support.h"

namespace engine {

bool TZipFile::Compact() {
    if (Spanned || !CatalogueValid) return false;
    ArchiveRewrite temp(*this, CatalogueBytes(Catalogue));
    auto diskFull = [&]() {
        EngineBox(ParentWindow, "Disk full ! \"" + temp.Path() + "\"", MB_OK | MB_ICONSTOP);
        return false;
    };

    if (!temp.Ok()) return false;
    Step("Rewritting file...", 0, 1);
    Overall("", 0, 0);
    ScopedHandle archive(_lopen(ArchiveName, OF_READ));
    if (!archive.Ok()) return diskFull();
    if (!CopyStub(archive.Get(), temp.Handle())) return diskFull();

    const std::uint64_t size = static_cast<std::uint64_t>(std::max(platform::FileLength(archive.Get()), 1L));
    const std::size_t count = Catalogue.Count();
    std::uint64_t newPos = static_cast<std::uint64_t>(Position(temp.Handle()));
    std::uint64_t done = 0;
    std::vector<std::uint64_t> newOffsets;
    newOffsets.reserve(count);
    RunCopier runs(archive.Get(), temp.Handle(), CopyBuffer);
    // Data of a kept entry that cannot be read is the archive's damage, named by its entry.
    auto copyFailed = [&](CopyResult result) {
        if (result != CopyResult::ReadFailed) return diskFull();
        EngineBox(ParentWindow, runs.ReadFaultText(), MB_OK | MB_ICONSTOP);
        return false;
    };
    for (std::size_t i = 0; i < count; ++i) {
        Step("Rewritting file...", static_cast<std::uint16_t>(done * 100 / size), 100);
        const TZipEntry& entry = Catalogue[i];
        std::uint64_t length = 0;
        newOffsets.push_back(newPos);
        if (CopyResult r = runs.Add(entry, length); r != CopyResult::Ok) return copyFailed(r);
        done += length;
        newPos += length;
        Step("Rewritting file...", static_cast<std::uint16_t>(std::min<std::uint64_t>(done * 100 / size, 100)), 100);
        Overall("", static_cast<std::uint16_t>((i + 1) * 100 / count / 3), 100);
    }
    if (CopyResult r = runs.Flush(); r != CopyResult::Ok) return copyFailed(r);
    Step(" ", 0, 1);

    // The new directory describes the catalogue with the new offsets; the
    // catalogue itself changes only once the new file has replaced the archive.
    engine::Catalogue rewritten;
    rewritten.Reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto copy = std::make_unique<TZipEntry>(Catalogue[i]);
        copy->Central.localHeaderOffset = newOffsets[i];
        rewritten.Append(std::move(copy));
    }
    engine::EndRecord end = EndRecord;
    end.centralDirectoryOffset = newPos;
    if (!WriteDirectoryTo(*this, temp.Handle(), rewritten, end)) return diskFull();
    archive.Reset();
    Overall("", 66, 100);

    if (!CommitRewrite(rewritten, end, temp)) {
        Overall("", 0, 0);
        return false;
    }
    Overall("", 100, 100);
    Overall("", 0, 0);
    return true;
}

}  // namespace engine
