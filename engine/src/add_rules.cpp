// How listed files meet the catalogue: their stored names, the entry that
// stands for them and whether that entry is older.
#include <ctime>
#include <tuple>

#include "engine/zip_file.h"

namespace engine {
namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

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
    const std::string wanted = Upper(name);
    for (const auto& item : files) {
        std::string stored = item.Object == 1 ? StoredNameOf(item.Path, false) : StoredNameOf(item.Path, storePaths);
        if (Upper(stored) == wanted) return true;
    }
    return false;
}

}  // namespace engine
