// How listed files meet the catalogue: their stored names, the entry that
// stands for them and whether that entry is older.
#include <sys/stat.h>

#include <ctime>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ascii_case.h"
#include "marked_erase.h"
#include "engine/entry_times.h"
#include "engine/traditional_cipher.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"
#include "platform/msgbox.h"
#include "platform/zip_names.h"
#include "write_support.h"

namespace engine {

std::string TZipFile::ArchivePathOf(const std::string& path, bool storePaths) {
    const std::string relative = PathInsideArchive(path.substr(DrivePartOf(path).size()));
    if (!storePaths) {
        auto slash = relative.find_last_of('/');
        if (slash != std::string::npos) return relative.substr(slash + 1);
    }
    return relative;
}

std::string TZipFile::ArchivePathOf(const FileListItem& item, bool storePaths) {
    if (item.Object == kVolumeLabelObject) return ArchivePathOf(item.Path, false);
    if (storePaths && item.StoredFrom > 0 && item.StoredFrom < item.Path.size())
        return PathInsideArchive(item.Path.substr(item.StoredFrom));
    return ArchivePathOf(item.Path, storePaths);
}

namespace {

// The name as the catalogue will hold it once `archivePath` has been stored
// (on Unix, as host bytes that are no UTF-8 are read).
std::string DisplayNameOf(const std::string& archivePath) {
    TZipEntry probe;
    probe.Central.hostSystem = platform::ZIP_HOST_UNIX;
    SetEntryName(probe, archivePath);
    return std::string(probe.DisplayName());
}

}  // namespace

std::string TZipFile::StoredNameOf(const std::string& path, bool storePaths) {
    return DisplayNameOf(ArchivePathOf(path, storePaths));
}

std::string TZipFile::StoredNameOf(const FileListItem& item, bool storePaths) {
    return DisplayNameOf(ArchivePathOf(item, storePaths));
}

std::string PathInsideArchive(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find_first_of("/\\", at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        at = end + 1;
    }
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

std::string NameKey(std::string displayName) {
    if (!displayName.empty() && displayName.back() == '\\') displayName.pop_back();
    return displayName;
}

std::size_t TZipFile::FindEntry(const FileListItem& item, bool storePaths) const {
    if (Catalogue.Empty()) return 0;
    const auto found = Catalogue.FirstNamed(NameKey(StoredNameOf(item, storePaths)));
    return found ? *found + 1 : 0;
}

bool TZipFile::NotNewer(const std::string& path, std::size_t index) {
    // A link that goes in as a link has times of its own.
    auto link = StoreLinks ? DescribeLink(path) : std::nullopt;
    CurrentFile = link ? std::move(*link) : DescribeFile(path);
    if (!Catalogue.Valid(index)) return false;
    const TZipEntry& entry = Catalogue[index];
    // DOS stamps hold even seconds; a file one second past its stamp is not newer.
    return !FileNewerThanEntry(entry.Central, entry.Extra(), CurrentFile.Modified, true);
}

bool TZipFile::InAddList(const FileList& files, const std::string& name, bool storePaths) {
    const std::string wanted = UpperAscii(NameKey(name));
    for (const auto& item : files) {
        const std::string stored = StoredNameOf(item, storePaths);
        if (UpperAscii(NameKey(stored)) == wanted) return true;
    }
    return false;
}

bool KeepEachNameOnce(TZipFile& zip, FileList& files, bool storePaths) {
    std::vector<bool> repeated(files.size(), false);
    MarkedErase closeUp(files, repeated);
    std::unordered_map<std::string, std::size_t> firstWithName;
    firstWithName.reserve(files.size());
    auto sameFile = [](const std::string& a, const std::string& b) {
        if (a == b) return true;
        struct stat x {}, y {};
        return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].Object == kVolumeLabelObject) continue;  // the volume label is no file
        std::string name = NameKey(TZipFile::StoredNameOf(files[i], storePaths));
        if (name.empty()) continue;
        const auto [at, first] = firstWithName.emplace(std::move(name), i);
        if (first) continue;
        const std::string& earlier = files[at->second].Path;
        if (!sameFile(earlier, files[i].Path)) {
            zip.EngineBox(zip.ParentWindow,
                          "Two files would be stored under one name, nothing added : \r\n" + earlier + "\r\n" +
                              files[i].Path,
                          MB_OK | MB_ICONSTOP);
            repeated.clear();
            files.clear();
            return false;
        }
        repeated[i] = true;
    }
    return true;
}

bool PrepareDataFreeEntry(CentralHeader& c, bool passwordGiven) {
    c.compressedSize = c.uncompressedSize = c.crc32 = 0;
    c.method = kMethodStored;
    c.flags &= platform::ZIP_FLAG_UTF8;
    const bool emptyFile = !(c.externalAttributes & (platform::FA_VOLUME | platform::FA_DIRECTORY));
    if (!passwordGiven || !emptyFile) return false;
    c.flags |= kFlagEncrypted;
    c.versionMadeBy = kVersionMadeByEncrypted;
    c.compressedSize = kEncryptionHeaderSize;
    return true;
}

TFileInfo LabelItemInfo(const std::string& path) {
    TFileInfo info;
    info.Path = path;
    info.Title = TZipFile::StoredNameOf(path, false);
    info.Attributes = platform::FA_VOLUME;
    return info;
}

std::unique_ptr<TZipEntry> NewAddedEntry(const TFileInfo& file, const std::string& storedName, std::uint8_t osType,
                                         std::uint64_t localHeaderOffset) {
    auto entry = std::make_unique<TZipEntry>();
    CentralHeader& c = entry->Central;
    c.versionMadeBy = kVersionMadeBy;
    c.hostSystem = osType;
    c.versionNeeded = kVersionNeeded;
    c.versionNeededHost = osType;
    c.time = file.Stamp.time;
    c.date = file.Stamp.date;
    c.uncompressedSize = file.Size > 0 ? static_cast<std::uint64_t>(file.Size) : 0;
    c.externalAttributes = file.Attributes & 0xFF;
    c.localHeaderOffset = localHeaderOffset;
    const bool label = file.Attributes & platform::FA_VOLUME;
    if (label) {
        // A label is an MS-DOS thing: marked so, Unix tools skip it rather than
        // make a file of it (with no permissions at all).
        c.hostSystem = c.versionNeededHost = 0;
    } else {
        if (osType == platform::ZIP_HOST_UNIX) {
            const std::uint32_t mode = file.Mode ? file.Mode : platform::UnixModeFromDos(file.Attributes);
            c.externalAttributes |= (mode & 0xFFFF) << 16;
        }
        // The exact time, which no time zone moves (the local header adds the access time).
        entry->SetExtra(CentralTimestampBlock(file.Modified));
        c.extraLength = static_cast<std::uint16_t>(entry->Extra().size());
    }
    std::string name = storedName;
    // A directory's entry is its name with a separator behind it.
    if (!label && (file.Attributes & platform::FA_DIRECTORY) && !name.empty() && name.back() != '\\') name += '\\';
    SetEntryName(*entry, name);
    return entry;
}

}  // namespace engine
