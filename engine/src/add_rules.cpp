// How listed files meet the catalogue: their stored names, the entry that
// stands for them and whether that entry is older.
#include <ctime>
#include <tuple>

#include "ascii_case.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"
#include "platform/zip_names.h"
#include "write_support.h"

namespace engine {
namespace {

using Moment = std::tuple<int, int, int, int, int, int>;

}  // namespace

std::string TZipFile::StoredNameOf(const std::string& path, bool storePaths) {
    std::string name;
    if (storePaths) {
        name = path.substr(DrivePartOf(path).size());
    } else {
        auto slash = path.find_last_of("/\\");
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // The name as the catalogue will hold it once it has been stored.
    TZipEntry probe;
    SetEntryName(probe, name);
    return probe.DisplayName;
}

std::size_t TZipFile::FindEntry(const std::string& path, bool storePaths) const {
    if (Catalogue.Empty()) return 0;
    const std::string name = StoredNameOf(path, storePaths);
    for (std::size_t i = 0; i < Catalogue.Count(); ++i)
        if (Catalogue[i].DisplayName == name) return i + 1;
    return 0;
}

bool TZipFile::NotNewer(const std::string& path, std::size_t index) {
    CurrentFile = DescribeFile(path);
    if (!Catalogue.Valid(index)) return false;
    const CentralHeader& c = Catalogue[index].Central;
    auto e = platform::SplitDos({c.date, c.time});
    std::tm local{};
    localtime_r(&CurrentFile.Modified, &local);
    Moment entry{e.year, e.month, e.day, e.hour, e.minute, e.second};
    Moment file{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    // DOS stamps hold even seconds; a file one second past its stamp is not newer.
    std::get<5>(file) &= ~1;
    return !(entry < file);
}

bool TZipFile::InAddList(const FileList& files, const std::string& name, bool storePaths) {
    const std::string wanted = UpperAscii(name);
    for (const auto& item : files) {
        std::string stored = item.Object == 1 ? StoredNameOf(item.Path, false) : StoredNameOf(item.Path, storePaths);
        if (UpperAscii(stored) == wanted) return true;
    }
    return false;
}

TFileInfo LabelItemInfo(const std::string& path) {
    TFileInfo info;
    info.Path = path;
    info.Title = TZipFile::StoredNameOf(path, false);
    info.Attributes = platform::FA_VOLUME;
    return info;
}

std::unique_ptr<TZipEntry> NewAddedEntry(const TFileInfo& file, const std::string& storedName, std::uint8_t osType,
                                         std::uint32_t localHeaderOffset) {
    auto entry = std::make_unique<TZipEntry>();
    CentralHeader& c = entry->Central;
    c.versionMadeBy = kVersionMadeBy;
    c.hostSystem = osType;
    c.versionNeeded = kVersionNeeded;
    c.versionNeededHost = osType;
    c.time = file.Stamp.time;
    c.date = file.Stamp.date;
    c.uncompressedSize = static_cast<std::uint32_t>(file.Size);
    c.externalAttributes = file.Attributes & 0xFF;
    c.localHeaderOffset = localHeaderOffset;
    SetEntryName(*entry, storedName);
    // Info-ZIP unzip reads a UTF-8 name of an MS-DOS entry as OEM text once
    // more; marked as made on Win32 the name comes back as it was.
    if ((c.flags & platform::ZIP_FLAG_UTF8) && c.hostSystem == 0) c.hostSystem = c.versionNeededHost = 10;
    return entry;
}

}  // namespace engine
