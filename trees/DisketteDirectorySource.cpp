#include "DisketteDirectorySource.h"

#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/fat12/diskette_path.h"
#include "platform/fat12/volume.h"

namespace {

// What the directory tree searches with: directories, hidden, system and
// archived files; normal and read-only files are always found.
constexpr std::uint8_t kTreeSearchAttributes = 0x76;

}  // namespace

DisketteDirectorySource::DisketteDirectorySource(std::shared_ptr<platform::DisketteProvider> drives)
    : drives_(std::move(drives)) {}

std::shared_ptr<platform::DisketteProvider> DisketteDirectorySource::Drives() const {
    return drives_ ? drives_ : platform::InstalledDiskettes();
}

QStringList DisketteDirectorySource::Letters() const {
    QStringList letters;
    if (auto drives = Drives())
        for (char letter : drives->Letters()) letters.append(QString(QLatin1Char(letter)));
    return letters;
}

std::vector<DirectoryEntry> DisketteDirectorySource::Read(const QString& directory) {
    std::vector<DirectoryEntry> entries;
    auto drives = Drives();
    QString path = directory;
    while (path.size() > 2 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))) path.chop(1);
    const auto parsed = platform::fat12::parseDiskettePath(path.toStdString());
    platform::fat12::DisketteDrive* drive = drives && parsed ? drives->Drive(parsed->drive) : nullptr;
    if (!drive) return entries;

    // An empty drive, or a medium without a FAT12 volume, simply lists nothing:
    // the tree keeps its placeholder.
    std::string why;
    auto device = drive->openMedium(&why);
    if (!device) return entries;
    platform::fat12::Status status = platform::fat12::Status::Ok;
    auto volume = platform::fat12::Fat12Volume::mount(std::move(device), &status, &why);
    if (!volume) return entries;
    std::vector<platform::fat12::SearchResult> found;
    if (volume->search(parsed->path, "*.*", kTreeSearchAttributes, &found) != platform::fat12::Status::Ok)
        return entries;
    for (const auto& result : found)
        entries.push_back({QString::fromLatin1(result.name.c_str()), (result.attributes & platform::FA_DIRECTORY) != 0});
    return entries;
}
