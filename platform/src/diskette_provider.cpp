#include "platform/diskette_provider.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "platform/attributes.h"
#include "platform/file_faults.h"
#include "platform/fat12/diskette_path.h"
#include "platform/fat12/file.h"
#include "platform/inifile.h"
#include "platform/volume_label.h"

namespace platform {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

class DisketteFile final : public FileBackend {
public:
    DisketteFile(std::shared_ptr<fat12::Fat12Volume> volume, std::unique_ptr<fat12::Fat12File> file)
        : volume_(std::move(volume)), file_(std::move(file)) {}
    ~DisketteFile() override { Close(); }

    long Read(void* buffer, long count) override {
        return file_ && count >= 0 ? file_->read(buffer, static_cast<std::size_t>(count)) : -1;
    }
    // Fewer bytes than asked when the medium is full: that is how a spanned
    // write learns that it must go on on the next diskette.
    long Write(const void* buffer, long count) override {
        if (count > 0) faults::BeforeChange();
        return file_ && count >= 0 ? file_->write(buffer, static_cast<std::size_t>(count)) : -1;
    }
    bool Truncate(long length) override {
        faults::BeforeChange();
        return file_ && length >= 0 && file_->truncate(static_cast<std::uint32_t>(length));
    }
    long Seek(long offset, int origin) override {
        if (!file_) return -1;
        auto from = origin == FILE_CURRENT ? fat12::Fat12File::FromCurrent
                    : origin == FILE_END   ? fat12::Fat12File::FromEnd
                                           : fat12::Fat12File::FromStart;
        return file_->seek(offset, from);
    }
    long Size() override { return file_ ? static_cast<long>(file_->size()) : -1; }
    bool Sync() override { return volume_ && volume_->device().flush(); }
    bool Close() override {
        if (!file_) return true;
        bool ok = file_->close();
        file_.reset();
        ok = volume_->device().flush() && ok;
        volume_.reset();
        return ok;
    }

private:
    std::shared_ptr<fat12::Fat12Volume> volume_;
    std::unique_ptr<fat12::Fat12File> file_;
};

// "PKBACK#.001" as the 11 characters of a label ("PKBACK# 001").
std::string LabelTextOfFileName(const std::string& fileName) {
    const auto dot = fileName.find('.');
    if (dot == std::string::npos) return fileName;
    std::string base = fileName.substr(0, dot);
    if (base.size() < 8) base.resize(8, ' ');
    return base + fileName.substr(dot + 1);
}

std::mutex installLock;
std::shared_ptr<DisketteProvider>& Installed() {
    static std::shared_ptr<DisketteProvider> provider;
    return provider;
}

// The drive letter of a root such as "A:\" when a diskette drive serves it.
std::shared_ptr<DisketteProvider> ProviderForRoot(const std::string& root, char* letter) {
    if (!fat12::hasDriveLetter(root)) return nullptr;
    auto provider = InstalledDiskettes();
    *letter = Upper(root[0]);
    if (!provider || !provider->Drive(*letter)) return nullptr;
    return provider;
}

}  // namespace

void DisketteProvider::AddDrive(char letter, fat12::DriveMapping mapping, unsigned sizeCode) {
    letter = Upper(letter);
    Slot slot;
    slot.drive = std::make_unique<fat12::DisketteDrive>(letter, std::move(mapping), sizeCode);
    slots_[letter] = std::move(slot);
}

DisketteProvider::Slot* DisketteProvider::SlotFor(char letter) {
    auto it = slots_.find(Upper(letter));
    return it == slots_.end() ? nullptr : &it->second;
}

const DisketteProvider::Slot* DisketteProvider::SlotFor(char letter) const {
    auto it = slots_.find(Upper(letter));
    return it == slots_.end() ? nullptr : &it->second;
}

fat12::DisketteDrive* DisketteProvider::Drive(char letter) {
    Slot* slot = SlotFor(letter);
    return slot ? slot->drive.get() : nullptr;
}

std::vector<char> DisketteProvider::Letters() const {
    std::vector<char> letters;
    for (const auto& [letter, slot] : slots_) letters.push_back(letter);
    return letters;
}

bool DisketteProvider::PlaceDiskette(char letter, unsigned disk, bool forWriting, std::string* error) {
    Slot* slot = SlotFor(letter);
    if (!slot) return false;
    if (slot->drive->mapping().kind() != fat12::MediumKind::ImageSet) {
        // Only the picked file is dropped: the one medium is what the drive holds.
        if (slot->drive->currentPath() != slot->drive->mapping().imagePath(1)) slot->drive->placeImage(1, false, error);
        return true;
    }
    return slot->drive->placeImage(disk + 1, forWriting, error);
}

bool DisketteProvider::PlaceFile(char letter, const std::string& path) {
    Slot* slot = SlotFor(letter);
    if (!slot) return false;
    slot->drive->placeFile(path);
    return true;
}

bool DisketteProvider::MakeBlankIfMissing(char letter, unsigned sizeCode, bool* created) {
    if (created) *created = false;
    Slot* slot = SlotFor(letter);
    if (!slot) return false;
    fat12::DisketteDrive& drive = *slot->drive;
    if (drive.mapping().kind() == fat12::MediumKind::BlockDevice || HoldsMedium(letter)) return true;
    const bool made = drive.placeImage(drive.currentImage(), true, nullptr, sizeCode);
    if (created) *created = made;
    return made;
}

bool DisketteProvider::HoldsMedium(char letter) {
    Slot* slot = SlotFor(letter);
    if (!slot) return false;
    if (slot->drive->mapping().kind() == fat12::MediumKind::BlockDevice) {
        std::string ignored;
        return slot->drive->openMedium(&ignored) != nullptr;
    }
    struct stat st {};
    return ::stat(slot->drive->currentPath().c_str(), &st) == 0;
}

std::string DisketteProvider::MediumIdentity(char letter) {
    Slot* slot = SlotFor(letter);
    if (!slot) return {};
    if (slot->drive->mapping().kind() != fat12::MediumKind::BlockDevice) {
        struct stat st {};
        if (::stat(slot->drive->currentPath().c_str(), &st) != 0) return {};
        return "image " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    auto volume = Mount(letter);
    return volume ? "serial " + std::to_string(volume->parameters().serial) : std::string();
}

std::optional<DisketteContents> DisketteProvider::Contents(char letter) {
    auto volume = Mount(letter);
    if (!volume) return std::nullopt;
    DisketteContents contents;
    std::string label;
    if (volume->volumeLabel(&label) == fat12::Status::Ok) contents.label = label;
    std::vector<fat12::SearchResult> found;
    volume->search("", "*.*", FA_HIDDEN | FA_SYSTEM | FA_DIRECTORY, &found);
    for (const auto& entry : found)
        contents.names.push_back(entry.attributes & FA_DIRECTORY ? entry.name + "\\" : entry.name);
    return contents;
}

bool DisketteProvider::RemoveImage(char letter) {
    Slot* slot = SlotFor(letter);
    if (!slot || slot->drive->mapping().kind() == fat12::MediumKind::BlockDevice) return false;
    const std::string path = slot->drive->currentPath();
    if (slot->mountedPath == path) {
        slot->mounted.reset();
        slot->mountedPath.clear();
    }
    return ::unlink(path.c_str()) == 0;
}

std::shared_ptr<fat12::Fat12Volume> DisketteProvider::Mount(char letter) {
    Slot* slot = SlotFor(letter);
    if (!slot) return nullptr;
    const std::string path = slot->drive->currentPath();
    if (auto live = slot->mounted.lock(); live && slot->mountedPath == path) return live;
    std::string why;
    auto device = slot->drive->openMedium(&why);
    if (!device) return nullptr;
    fat12::Status status = fat12::Status::Ok;
    auto volume = fat12::Fat12Volume::mount(std::move(device), &status, &why);
    if (!volume) return nullptr;
    slot->mounted = volume;
    slot->mountedPath = path;
    return volume;
}

std::optional<std::string> DisketteProvider::SearchVolumeLabel(char letter) {
    auto volume = Mount(letter);
    if (!volume) return std::nullopt;
    std::vector<fat12::SearchResult> found;
    if (volume->search("", "*.*", FA_VOLUME, &found) != fat12::Status::Ok || found.empty()) return std::nullopt;
    return found.front().name;
}

bool DisketteProvider::CreateVolumeLabel(char letter, const std::string& fileName) {
    const auto label = DosVolumeLabel(LabelTextOfFileName(fileName));
    auto volume = Mount(letter);
    if (!volume || !label || label->empty()) return false;
    const bool ok = volume->createVolumeLabel(*label) == fat12::Status::Ok;
    return volume->device().flush() && ok;
}

std::optional<std::string> DisketteProvider::VolumeLabelText(char letter) {
    auto volume = Mount(letter);
    std::string label;
    if (!volume || volume->volumeLabel(&label) != fat12::Status::Ok) return std::nullopt;
    return label;
}

std::optional<fat12::SearchResult> DisketteProvider::Stat(const std::string& path) {
    auto parsed = fat12::parseDiskettePath(path);
    if (!parsed || parsed->path.empty()) return std::nullopt;
    auto volume = Mount(parsed->drive);
    fat12::SearchResult result;
    if (!volume || volume->stat(parsed->path, &result) != fat12::Status::Ok) return std::nullopt;
    return result;
}

std::vector<std::string> DisketteProvider::FileNames(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    auto parsed = fat12::parseDiskettePath(folder);
    auto volume = parsed ? Mount(parsed->drive) : nullptr;
    std::vector<fat12::SearchResult> found;
    if (!volume || volume->search(parsed->path, pattern, FA_HIDDEN | FA_SYSTEM, &found) != fat12::Status::Ok)
        return names;
    for (const auto& entry : found)
        if (!(entry.attributes & (FA_DIRECTORY | FA_VOLUME))) names.push_back(entry.name);
    return names;
}

bool DisketteProvider::Claims(const std::string& path) const {
    return fat12::hasDriveLetter(path) && SlotFor(path[0]) != nullptr;
}

std::unique_ptr<FileBackend> DisketteProvider::Open(const std::string& path, int mode) {
    auto parsed = fat12::parseDiskettePath(path);
    if (!parsed || parsed->path.empty()) return nullptr;
    auto volume = Mount(parsed->drive);
    if (!volume) return nullptr;
    auto how = mode == OF_WRITE ? fat12::OpenMode::Write
               : mode == OF_READWRITE ? fat12::OpenMode::ReadWrite
                                      : fat12::OpenMode::Read;
    std::unique_ptr<fat12::Fat12File> file;
    if (volume->openFile(parsed->path, how, &file) != fat12::Status::Ok) return nullptr;
    return std::make_unique<DisketteFile>(std::move(volume), std::move(file));
}

std::unique_ptr<FileBackend> DisketteProvider::Create(const std::string& path) {
    auto parsed = fat12::parseDiskettePath(path);
    if (!parsed || parsed->path.empty()) return nullptr;
    auto volume = Mount(parsed->drive);
    if (!volume) return nullptr;
    std::unique_ptr<fat12::Fat12File> file;
    if (volume->createFile(parsed->path, &file) != fat12::Status::Ok) return nullptr;
    return std::make_unique<DisketteFile>(std::move(volume), std::move(file));
}

bool DisketteProvider::Delete(const std::string& path) {
    auto parsed = fat12::parseDiskettePath(path);
    if (!parsed || parsed->path.empty()) return false;
    auto volume = Mount(parsed->drive);
    return volume && volume->removeFile(parsed->path) == fat12::Status::Ok && volume->device().flush();
}

bool DisketteProvider::MakeDirectory(const std::string& path) {
    auto parsed = fat12::parseDiskettePath(path);
    if (!parsed || parsed->path.empty()) return false;
    auto volume = Mount(parsed->drive);
    return volume && volume->makeDirectory(parsed->path) == fat12::Status::Ok && volume->device().flush();
}

bool DisketteProvider::RemoveDirectory(const std::string& path) {
    auto parsed = fat12::parseDiskettePath(path);
    if (!parsed || parsed->path.empty()) return false;
    auto volume = Mount(parsed->drive);
    return volume && volume->removeDirectory(parsed->path) == fat12::Status::Ok && volume->device().flush();
}

bool DisketteProvider::Rename(const std::string& from, const std::string& to) {
    auto a = fat12::parseDiskettePath(from);
    auto b = fat12::parseDiskettePath(to);
    if (!a || !b || a->path.empty() || b->path.empty() || a->drive != b->drive) return false;
    auto volume = Mount(a->drive);
    if (!volume) return false;
    faults::BeforeChange();
    const bool ok = volume->replaceFile(a->path, b->path) == fat12::Status::Ok;
    return volume->device().flush() && ok;
}

bool DisketteProvider::Exists(const std::string& path) {
    auto parsed = fat12::parseDiskettePath(path);
    if (!parsed) return false;
    auto volume = Mount(parsed->drive);
    if (!volume) return false;
    if (parsed->path.empty()) return true;
    fat12::SearchResult result;
    return volume->stat(parsed->path, &result) == fat12::Status::Ok;
}

// For an existing file the unused end of its last cluster counts too: that
// much can still be appended to it.
std::optional<std::uint64_t> DisketteProvider::FreeSpace(const std::string& path) {
    if (!fat12::hasDriveLetter(path)) return std::nullopt;
    auto volume = Mount(path[0]);
    if (!volume) return std::nullopt;
    std::uint64_t free = volume->freeBytes();
    auto parsed = fat12::parseDiskettePath(path);
    fat12::SearchResult file;
    if (parsed && !parsed->path.empty() && volume->stat(parsed->path, &file) == fat12::Status::Ok &&
        !(file.attributes & FA_DIRECTORY)) {
        const std::uint32_t cluster = volume->parameters().clusterBytes();
        if (cluster > 0 && file.size % cluster != 0) free += cluster - file.size % cluster;
    }
    return free;
}

std::shared_ptr<DisketteProvider> DisketteProviderFromIni(const IniFile& ini, std::vector<std::string>* errors) {
    auto provider = std::make_shared<DisketteProvider>();
    for (char letter : {'A', 'B'}) {
        const std::string text = ini.ReadString("Drives", std::string(1, letter), "");
        if (text.empty()) continue;
        std::string why;
        auto mapping = fat12::DriveMapping::parse(text, &why);
        if (!mapping) {
            if (errors) errors->push_back(std::string(1, letter) + "=" + text + ": " + why);
            continue;
        }
        provider->AddDrive(letter, std::move(*mapping));
    }
    return provider;
}

void InstallDiskettes(std::shared_ptr<DisketteProvider> provider) {
    std::lock_guard guard(installLock);
    if (Installed()) UnregisterFileProvider(Installed());
    Installed() = std::move(provider);
    if (Installed()) RegisterFileProvider(Installed());
}

std::shared_ptr<DisketteProvider> InstalledDiskettes() {
    std::lock_guard guard(installLock);
    return Installed();
}

bool IsDisketteRoot(const std::string& root) {
    char letter = 0;
    return ProviderForRoot(root, &letter) != nullptr;
}

bool OnDisketteDrive(const std::string& path) { return fat12::hasDriveLetter(path) && IsDisketteRoot(path); }

bool PlaceDisketteFor(const std::string& root, unsigned disk, bool forWriting) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider && provider->PlaceDiskette(letter, disk, forWriting);
}

bool MakeBlankDisketteIfMissing(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider && provider->MakeBlankIfMissing(letter);
}

bool DisketteInDrive(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider && provider->HoldsMedium(letter);
}

unsigned HighestSetImage(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    const auto* drive = provider ? provider->Drive(letter) : nullptr;
    if (!drive || drive->mapping().kind() != fat12::MediumKind::ImageSet) return 0;
    return drive->mapping().highestExistingImage();
}

bool DisketteDriveAtStart(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    const auto* drive = provider ? provider->Drive(letter) : nullptr;
    return drive && drive->atStart();
}

std::string SetImagePath(const std::string& root, unsigned n) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    const auto* drive = provider ? provider->Drive(letter) : nullptr;
    if (!drive || drive->mapping().kind() != fat12::MediumKind::ImageSet) return {};
    return drive->mapping().imagePath(n);
}

std::string DisketteIdentity(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider ? provider->MediumIdentity(letter) : std::string();
}

std::optional<DisketteContents> DisketteContentsOf(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider ? provider->Contents(letter) : std::nullopt;
}

bool RemoveDisketteImage(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider && provider->RemoveImage(letter);
}

std::optional<std::string> DisketteLabelText(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider ? provider->VolumeLabelText(letter) : std::nullopt;
}

bool DisketteFormatted(const std::string& root) { return DisketteContentsOf(root).has_value(); }

std::optional<std::string> SearchVolumeLabel(const std::string& root) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider ? provider->SearchVolumeLabel(letter) : std::nullopt;
}

bool CreateVolumeLabel(const std::string& root, const std::string& fileName) {
    char letter = 0;
    auto provider = ProviderForRoot(root, &letter);
    return provider && provider->CreateVolumeLabel(letter, fileName);
}

std::optional<fat12::SearchResult> DisketteEntryOf(const std::string& path) {
    char letter = 0;
    auto provider = ProviderForRoot(path, &letter);
    return provider ? provider->Stat(path) : std::nullopt;
}

std::vector<std::string> DisketteFileNames(const std::string& folder, const std::string& pattern) {
    char letter = 0;
    auto provider = ProviderForRoot(folder, &letter);
    return provider ? provider->FileNames(folder, pattern) : std::vector<std::string>{};
}

}  // namespace platform
