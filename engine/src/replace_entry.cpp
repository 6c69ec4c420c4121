// Replacing one entry's data by the single entry of another archive (an edited
// file written back). The archive is rebuilt in a new file, as every rewrite.
#include <algorithm>
#include <cerrno>

#include "engine/fault_texts.h"
#include "engine/zip64_records.h"
#include "platform/msgbox.h"
#include "platform/zip_names.h"
#include "write_support.h"

namespace engine {

bool TZipFile::ReplaceEntry(std::size_t index, const std::string& sourceArchive) {
    if (!IsOpen || Spanned || !CatalogueValid || !Catalogue.Valid(index)) return false;
    ScopedHandle source(_lopen(sourceArchive, OF_READ));
    if (!source.Ok()) return false;
    LocalHeaderBytes raw{};
    if (_hread(source.Get(), raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size())) return false;
    const LocalHeader replacement = ParseLocalHeader(raw);
    if (replacement.signature != kLocalHeaderSignature) return false;
    if (_llseek(source.Get(), replacement.nameLength, FILE_CURRENT) < 0) return false;
    ArchiveRewrite temp(*this, CatalogueBytes(Catalogue));
    if (!temp.Ok()) return false;
    ScopedHandle archive(_lopen(ArchiveName, OF_READ));
    if (!archive.Ok()) return false;
    const HFILE out = temp.Handle();

    Step("Updating File...", 0, 1);
    Overall("", 0, 0);
    auto fail = [&](const std::string& text) {
        EngineBox(ParentWindow, text, MB_OK | MB_ICONSTOP);
        Overall("", 0, 0);
        return false;
    };
    // Data of a kept entry that cannot be read is the archive's damage, named by its entry.
    auto unreadable = [&](const TZipEntry& entry, int error) {
        return fail(DamagedEntryText(entry.DisplayName(), ReadFaultCause(error)));
    };
    const std::uint64_t archiveLength = static_cast<std::uint64_t>(std::max(platform::FileLength(archive.Get()), 0L));
    if (!CopyStub(archive.Get(), out)) return fail(kDiskErrorText);

    engine::Catalogue rewritten;
    rewritten.Reserve(Catalogue.Count());
    const std::size_t count = Catalogue.Count();
    for (std::size_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<TZipEntry>(Catalogue[i]);
        CentralHeader& c = entry->Central;
        const long at = static_cast<long>(c.localHeaderOffset);
        errno = 0;
        if (_llseek(archive.Get(), at, FILE_BEGIN) != at ||
            _hread(archive.Get(), raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size()))
            return unreadable(*entry, errno);
        LocalHeader local = ParseLocalHeader(raw);
        if (local.signature != kLocalHeaderSignature)
            return fail(DamagedEntryText(entry->DisplayName(), MissingLocalHeaderCause()));
        const long newOffset = Position(out);
        if (newOffset < 0) return fail(kDiskErrorText);
        c.localHeaderOffset = static_cast<std::uint64_t>(newOffset);
        if (i != index) {
            // The record as it stands, with the lengths its local header gives.
            const std::optional<std::uint64_t> length = RecordLength(archive.Get(), Catalogue[i]);
            if (!length) return unreadable(*entry, errno);
            if (*length > archiveLength - static_cast<std::uint64_t>(at)) return unreadable(*entry, 0);
            if (_llseek(archive.Get(), at, FILE_BEGIN) != at) return unreadable(*entry, errno);
            if (CopyResult r = CopyBytes(archive.Get(), out, *length, CopyBuffer); r != CopyResult::Ok)
                return r == CopyResult::ReadFailed ? unreadable(*entry, errno) : fail(kDiskErrorText);
        } else {
            // The name stays, and with it the mark that says how its bytes read:
            // local and central headers must agree on it.
            local.flags = static_cast<std::uint16_t>((replacement.flags & ~platform::ZIP_FLAG_UTF8) |
                                                     (local.flags & platform::ZIP_FLAG_UTF8));
            local.method = replacement.method;
            local.time = replacement.time;
            local.date = replacement.date;
            local.crc32 = replacement.crc32;
            local.compressedSize = replacement.compressedSize;
            local.uncompressedSize = replacement.uncompressedSize;
            local.extraLength = replacement.extraLength;
            auto bytes = SerializeLocalHeader(local);
            if (_hwrite(out, bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()))
                return fail(kDiskErrorText);
            if (CopyResult r = CopyBytes(archive.Get(), out, local.nameLength, CopyBuffer); r != CopyResult::Ok)
                return r == CopyResult::ReadFailed ? unreadable(*entry, errno) : fail(kDiskErrorText);
            std::string extra(replacement.extraLength, '\0');
            if (replacement.extraLength != 0) {
                if (_hread(source.Get(), extra.data(), replacement.extraLength) != replacement.extraLength ||
                    _hwrite(out, extra.data(), replacement.extraLength) != replacement.extraLength)
                    return fail(kDiskErrorText);
            }
            // The local header and extra field went over as they are (with a
            // Zip64 field when the sizes need one); the entry takes their values.
            LocalHeader sizes = replacement;
            ApplyLocalZip64(sizes, extra);
            entry->SetExtra(WithoutExtraBlock(extra, kZip64ExtraId));
            c.flags = replacement.flags;
            c.method = replacement.method;
            c.time = replacement.time;
            c.date = replacement.date;
            c.crc32 = replacement.crc32;
            c.compressedSize = sizes.compressedSize;
            c.uncompressedSize = sizes.uncompressedSize;
            c.extraLength = static_cast<std::uint16_t>(entry->Extra().size());
            if (CopyBytes(source.Get(), out, sizes.compressedSize, CopyBuffer) != CopyResult::Ok)
                return fail(kDiskErrorText);
            // The entry keeps its stored name; the name flag keeps describing it.
            c.flags = static_cast<std::uint16_t>((c.flags & ~platform::ZIP_FLAG_UTF8) |
                                                 (Catalogue[i].Central.flags & platform::ZIP_FLAG_UTF8));
        }
        rewritten.Append(std::move(entry));
        Step("Updating File...", static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(count));
    }
    Step(" ", 0, 1);
    engine::EndRecord end = EndRecord;
    const long directoryAt = Position(out);
    if (directoryAt < 0) return fail(kDiskErrorText);
    end.centralDirectoryOffset = static_cast<std::uint64_t>(directoryAt);
    source.Reset();
    archive.Reset();
    if (!WriteDirectoryTo(*this, out, rewritten, end)) return fail(kDiskErrorText);
    if (!CommitRewrite(rewritten, end, temp)) {
        Overall("", 0, 0);
        return false;
    }
    Overall("", 100, 100);
    Overall("", 0, 0);
    return true;
}

}  // namespace engine
