// The diskette drives a: and b: behind the file handles: each drive letter is
// mapped (the [Drives] section of the settings file) to a block device, an
// image file or an image set, and its files are served from the FAT12 volume
// on the medium the drive holds at the time.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fat12/drive_mapping.h"
#include "platform/fat12/volume.h"
#include "platform/files.h"

namespace platform {

class IniFile;

// What a diskette holds, as a question before formatting it names it.
struct DisketteContents {
    std::string label;               // the label text ("PKBACK# 001"), empty when none
    std::vector<std::string> names;  // the root directory's files, a folder's with a "\" after it
};

class DisketteProvider final : public FileProvider {
public:
    // A drive letter 'A' or 'B' (either case); replaces an earlier mapping.
    // The size code is the drive's while no medium tells otherwise.
    void AddDrive(char letter, fat12::DriveMapping mapping, unsigned sizeCode = 144);
    // The drive of a letter; null when it is not configured.
    fat12::DisketteDrive* Drive(char letter);
    std::vector<char> Letters() const;

    // Puts diskette `disk` (0-based) of a set into the drive: image disk + 1 of
    // an image set (a blank image is made when writing and none exists). A
    // single image or a device stays as it is.
    bool PlaceDiskette(char letter, unsigned disk, bool forWriting, std::string* error = nullptr);
    // Puts a medium the user picked into the drive instead.
    bool PlaceFile(char letter, const std::string& path);
    // When the drive's image does not exist yet, makes it blank (unformatted),
    // of the size code given (the format about to be written) or else of the
    // drive's size; only once the user has agreed to write on it.
    // `created` tells whether an image was made.
    bool MakeBlankIfMissing(char letter, unsigned sizeCode = 0, bool* created = nullptr);

    // True when the drive holds a medium (an image that exists, a device).
    bool HoldsMedium(char letter);
    // The medium the drive holds, told apart from every other: the image file
    // itself (device and inode), or a device's volume serial number. Empty
    // when the drive holds nothing readable.
    std::string MediumIdentity(char letter);
    // What the formatted medium in the drive holds; nothing when there is no
    // medium or it holds no file system.
    std::optional<DisketteContents> Contents(char letter);
    // Removes the image file the drive holds (an image the program made for a
    // write that then failed); false for a device or when there is none.
    bool RemoveImage(char letter);

    // The volume label as a directory search reports it ("PKBACK#.001").
    std::optional<std::string> SearchVolumeLabel(char letter);
    // Creates a label given as a file name ("PKBACK#.001"); false when the
    // medium cannot be written or already carries a label.
    bool CreateVolumeLabel(char letter, const std::string& fileName);
    // The label text ("PKBACK# 001"), for the add's volume label item.
    std::optional<std::string> VolumeLabelText(char letter);
    // A file or directory of the medium as its directory entry describes it.
    std::optional<fat12::SearchResult> Stat(const std::string& path);
    // The files (no directories) of a folder ("A:\\DIR") whose names match a DOS pattern.
    std::vector<std::string> FileNames(const std::string& folder, const std::string& pattern);

    // FileProvider.
    bool Claims(const std::string& path) const override;
    std::unique_ptr<FileBackend> Open(const std::string& path, int mode) override;
    std::unique_ptr<FileBackend> Create(const std::string& path) override;
    bool Delete(const std::string& path) override;
    // Within one folder, replacing a file of the new name (see Fat12Volume::replaceFile).
    bool Rename(const std::string& from, const std::string& to) override;
    bool Exists(const std::string& path) override;
    std::optional<std::uint64_t> FreeSpace(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    bool RemoveDirectory(const std::string& path) override;

private:
    struct Slot {
        std::unique_ptr<fat12::DisketteDrive> drive;
        // The volume mounted for the open files, kept while any of them lives:
        // two mounts of one medium would each keep their own FAT.
        std::weak_ptr<fat12::Fat12Volume> mounted;
        std::string mountedPath;
    };
    Slot* SlotFor(char letter);
    const Slot* SlotFor(char letter) const;
    std::shared_ptr<fat12::Fat12Volume> Mount(char letter);

    std::map<char, Slot> slots_;
};

// Reads the [Drives] section (keys A and B) of a settings file. A mapping that
// cannot be understood is left out; its reason goes to `errors`.
std::shared_ptr<DisketteProvider> DisketteProviderFromIni(const IniFile& ini, std::vector<std::string>* errors);

// The drives of the running program: registered as a file provider and
// remembered for the prompts and label services below. Installing null removes
// the drives again.
void InstallDiskettes(std::shared_ptr<DisketteProvider> provider);
std::shared_ptr<DisketteProvider> InstalledDiskettes();

// Services on a drive root ("A:\"); a host root has no diskette behind it.
bool IsDisketteRoot(const std::string& root);
// True when the path starts with the letter and colon of a configured drive
// ("a:NAME.ZIP", "A:\\DIR"): a name on a diskette, never a host path.
bool OnDisketteDrive(const std::string& path);
bool PlaceDisketteFor(const std::string& root, unsigned disk, bool forWriting);
bool MakeBlankDisketteIfMissing(const std::string& root);
bool DisketteInDrive(const std::string& root);
// For a drive of an image set: the highest-numbered image that exists (0 when
// none does, or the drive holds no image set) and the path of image n.
unsigned HighestSetImage(const std::string& root);
// True while the drive holds what it held at start (nothing was put in since).
bool DisketteDriveAtStart(const std::string& root);
std::string SetImagePath(const std::string& root, unsigned n);
std::string DisketteIdentity(const std::string& root);
std::optional<DisketteContents> DisketteContentsOf(const std::string& root);
bool RemoveDisketteImage(const std::string& root);
// The label text of the diskette in the drive ("PKBACK# 001"); nothing when it
// has none or cannot be read.
std::optional<std::string> DisketteLabelText(const std::string& root);
// True when the medium in the drive holds a FAT file system.
bool DisketteFormatted(const std::string& root);
std::optional<std::string> SearchVolumeLabel(const std::string& root);
bool CreateVolumeLabel(const std::string& root, const std::string& fileName);

// A path on a diskette drive ("A:\\DIR\\NAME.EXT") as its directory entry
// describes it: DOS attributes, time, date and size. Nothing for host paths
// and for names the medium does not hold, so files of a diskette can be
// listed and added like host files.
std::optional<fat12::SearchResult> DisketteEntryOf(const std::string& path);
// The files of a diskette folder matching a DOS pattern ("*.TXT"); none for a host path.
std::vector<std::string> DisketteFileNames(const std::string& folder, const std::string& pattern);

}  // namespace platform
