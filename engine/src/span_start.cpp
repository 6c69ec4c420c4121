// Where a set on an image-set drive is read from, and what writing a set
// leaves of an earlier one: the images of a set are numbered from 1, and a
// set written over the images of an earlier, longer one leaves that set's
// last images (and its end) behind its own.
#include <algorithm>
#include <cstring>

#include "engine/zip_file.h"
#include "platform/diskette_provider.h"
#include "platform/msgbox.h"
#include "span_support.h"

namespace engine {
namespace {

// True when `name` on the diskette in the drive ends with the end record of
// a set whose last diskette is `disk`: the record (and its comment) is the
// last thing in the file.
bool EndsWithEndRecordOf(const std::string& name, unsigned disk) {
    HFILE file = _lopen(name, OF_READ);
    if (file == HFILE_ERROR) return false;
    const long size = platform::FileLength(file);
    const long tail = std::min<long>(size, static_cast<long>(kEndRecordSize + 0xFFFF));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<long>(tail, 0)));
    const bool read = tail >= static_cast<long>(kEndRecordSize) && _llseek(file, size - tail, FILE_BEGIN) == size - tail &&
                      _hread(file, bytes.data(), tail) == tail;
    _lclose(file);
    if (!read) return false;
    for (std::size_t at = bytes.size() - kEndRecordSize + 1; at-- > 0;) {
        if (bytes[at] != 'P' || bytes[at + 1] != 'K' || bytes[at + 2] != 5 || bytes[at + 3] != 6) continue;
        EndRecordBytes raw{};
        std::memcpy(raw.data(), bytes.data() + at, raw.size());
        const EndRecord end = ParseEndRecord(raw);
        if (at + kEndRecordSize + end.commentLength == bytes.size()) return end.numberOfThisDisk == disk;
    }
    return false;
}

}  // namespace

void TZipFile::PlaceNewestSetEnd() {
    const char drive = ArchiveDrive();
    if (drive == 0) return;
    const std::string root = std::string(1, drive) + ":\\";
    const unsigned highest = platform::HighestSetImage(root);
    // Once the user put a diskette in, the drive holds that one.
    if (highest == 0 || !platform::DisketteDriveAtStart(root)) return;
    // A set written later over the images of a longer one of this name
    // leaves that one's end behind its own; one written over a shorter one
    // wrote over the shorter one's end. So the first image that ends a set
    // of this name ends the newest.
    for (unsigned n = 1; n <= highest; ++n) {
        if (!platform::PlaceDisketteFor(root, n - 1, false) || !platform::DisketteInDrive(root)) continue;
        // A later diskette of a set carries its number; the first may also be a whole archive of its own.
        if (n > 1 && !LabelIs(root, DisketteLabelFileName(n - 1))) continue;
        if (EndsWithEndRecordOf(ArchiveName, n - 1)) return;
    }
    platform::PlaceDisketteFor(root, highest - 1, false);
}

void TZipFile::ReportImagesLeftBehind() {
    const std::string root = std::string(1, ArchiveDrive()) + ":\\";
    const unsigned highest = platform::HighestSetImage(root);
    std::string left;
    for (unsigned n = CurrentDisk + 2u; n <= highest && n - 1 <= kLastLabelledDisk; ++n) {
        if (!platform::PlaceDisketteFor(root, n - 1, false) || !LabelIs(root, DisketteLabelFileName(n - 1))) continue;
        left += "\r\n" + platform::SetImagePath(root, n);
    }
    platform::PlaceDisketteFor(root, CurrentDisk, false);
    if (left.empty()) return;
    EngineBox(ParentWindow,
              "The set ends on disk #" + std::to_string(CurrentDisk + 1) +
                  "; these images of an earlier set were left as they were :" + left,
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace engine
