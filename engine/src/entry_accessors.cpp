// What the window and the tree read from catalogue entries.
#include <cstdint>
#include <optional>

#include "engine/aes_format.h"
#include "engine/entry_times.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"
#include "platform/dostime.h"
#include "platform/zip_names.h"

namespace engine {
namespace {

platform::DosDateTime StampOf(const TZipEntry& e) { return {e.Central.date, e.Central.time}; }

}  // namespace

std::string TZipFile::EntryName(std::size_t i) const {
    return Catalogue.Valid(i) ? std::string(Catalogue[i].DisplayName()) : std::string();
}

std::string TZipFile::EntryHostName(std::size_t i) const {
    return Catalogue.Valid(i) ? HostNameOf(Catalogue[i]) : "";
}

std::string TZipFile::EntryTitle(std::size_t i) const { return Catalogue.Valid(i) ? TitleOf(Catalogue[i].DisplayName()) : ""; }

// An exact time is shown in the local zone; a DOS stamp's fields as they are
// stored: a conversion through the local zone would move times that fall into
// a daylight-saving gap.
std::string TZipFile::EntryDateText(std::size_t i) const {
    if (!Catalogue.Valid(i)) return "";
    if (auto when = ExactModificationTime(Catalogue[i].Extra())) return platform::FormatLocalDate(*when);
    return platform::FormatDosDate(StampOf(Catalogue[i]));
}

std::string TZipFile::EntryTimeText(std::size_t i) const {
    if (!Catalogue.Valid(i)) return "";
    if (auto when = ExactModificationTime(Catalogue[i].Extra())) return platform::FormatLocalTime(*when);
    return platform::FormatDosTime(StampOf(Catalogue[i]));
}

platform::DosDateTime TZipFile::EntryShownStamp(std::size_t i) const {
    return Catalogue.Valid(i) ? engine::EntryShownStamp(Catalogue[i].Central, Catalogue[i].Extra())
                              : platform::DosDateTime{};
}

std::optional<EntryTime> TZipFile::EntryModified(std::size_t i) const {
    return Catalogue.Valid(i) ? EntryModificationTime(Catalogue[i].Central, Catalogue[i].Extra()) : std::nullopt;
}

std::uint64_t TZipFile::EntrySize(std::size_t i) const { return Catalogue.Valid(i) ? Catalogue[i].Central.uncompressedSize : 0; }

std::uint64_t TZipFile::EntryPackedSize(std::size_t i) const {
    return Catalogue.Valid(i) ? Catalogue[i].Central.compressedSize : 0;
}

// AES entries show the method their data is compressed with.
std::string TZipFile::EntryMethodName(std::size_t i) const {
    return Catalogue.Valid(i) ? MethodDisplayName(ExpandedMethod(Catalogue[i]), Catalogue[i].Central.flags) : "";
}

std::uint16_t TZipFile::EntryAttributes(std::size_t i) const {
    return Catalogue.Valid(i) ? static_cast<std::uint16_t>(Catalogue[i].Central.externalAttributes & 0xFFFF) : 0;
}

void TZipFile::SetEntryAttributes(std::size_t i, std::uint16_t attributes) {
    if (!Catalogue.Valid(i)) return;
    CentralHeader& c = Catalogue[i].Central;
    std::uint32_t mode = c.externalAttributes >> 16;
    if (c.hostSystem == platform::ZIP_HOST_UNIX && mode != 0) {
        // A Unix entry keeps its mode, which unzip would otherwise restore as
        // no permissions at all; read-only clears its write bits, its absence
        // gives the owner's back, as for host files.
        if (attributes & platform::FA_READONLY) mode &= ~0222u;
        else mode |= 0200u;
        c.externalAttributes = mode << 16 | attributes;
    } else {
        c.externalAttributes = attributes;
    }
    CentralDirty = true;
}

std::optional<std::uint16_t> TZipFile::EntryMode(std::size_t i) const {
    if (!Catalogue.Valid(i) || Catalogue[i].Central.hostSystem != platform::ZIP_HOST_UNIX) return std::nullopt;
    return static_cast<std::uint16_t>(Catalogue[i].Central.externalAttributes >> 16);
}

void TZipFile::SetEntryPermissions(std::size_t i, std::uint16_t permissions) {
    const auto mode = EntryMode(i);
    if (!mode) return;
    std::uint32_t changed = (*mode & ~0777u) | (permissions & 0777u);
    if ((changed & TZipEntry::kUnixTypeMask) == 0) {
        const std::string_view name = Catalogue[i].DisplayName();
        changed |= !name.empty() && name.back() == '\\' ? 0040000u : 0100000u;
    }
    if (changed == *mode) return;
    CentralHeader& c = Catalogue[i].Central;
    c.externalAttributes = changed << 16 | (c.externalAttributes & 0xFFFF);
    CentralDirty = true;
}

// An AES entry is encrypted also where a writer left flag bit 0 clear.
bool TZipFile::EntryEncrypted(std::size_t i) const {
    return Catalogue.Valid(i) && (Catalogue[i].Encrypted() || AesFieldOf(Catalogue[i]));
}

std::uint32_t TZipFile::EntryCrc(std::size_t i) const { return Catalogue.Valid(i) ? Catalogue[i].Central.crc32 : 0; }

bool TZipFile::EntryChanged(std::size_t i, const std::string& path) {
    CurrentFile = DescribeFile(path);
    if (!Catalogue.Valid(i)) return true;
    const TZipEntry& e = Catalogue[i];
    // DOS stamps hold even seconds, so the file's time is compared in that form.
    const auto exact = ExactModificationTime(e.Extra());
    const bool timeDiffers = exact ? CurrentFile.Modified != *exact
                                   : !platform::IsValidDos(StampOf(e)) || !(CurrentFile.Stamp == StampOf(e));
    return timeDiffers || CurrentFile.Size != static_cast<std::int64_t>(e.Central.uncompressedSize);
}

int TZipFile::AverageRatio() const {
    if (Catalogue.Empty()) return 0;
    std::uint64_t sum = 0;
    for (const auto& e : Catalogue)
        if (e.Central.uncompressedSize > 0)
            sum += e.Central.compressedSize / e.Central.uncompressedSize * 100 +
                   e.Central.compressedSize % e.Central.uncompressedSize * 100 / e.Central.uncompressedSize;
    return static_cast<int>(100 - static_cast<std::int64_t>(sum / Catalogue.Count()));
}

}  // namespace engine
