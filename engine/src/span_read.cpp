// Reads of archive data that run across the diskettes of a set, and the
// diskette prompt.
#include <algorithm>

#include "engine/zip_file.h"
#include "platform/diskette_provider.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"
#include "span_support.h"

namespace engine {

bool TZipFile::AskDisk(HWND window, char drive, std::uint16_t disk, bool readMode, bool format) {
    // Past diskette 999 no label can name the diskette, so none can be the right one.
    if (disk > kLastLabelledDisk) return false;
    const std::string root = std::string(1, drive) + ":\\";
    const std::string label = DisketteLabelFileName(disk);
    platform::DisketteRequest request{window, drive, disk, readMode,
                                      "Please insert disk #" + std::to_string(disk + 1), kEngineCaption};
    // Without a diskette drive behind the name there is no label to check:
    // the user's word that the right medium is there has to do.
    if (!platform::IsDisketteRoot(root)) {
        if (platform::AskDiskette(request)) return true;
        Cancel = true;
        DiskNotGiven = disk;
        return false;
    }
    for (;;) {
        // An image set puts the asked-for image in the drive; the user may
        // still pick another one at the prompt.
        platform::PlaceDisketteFor(root, disk, false);
        if (!platform::AskDiskette(request)) {
            // The operation ends here; callers that report success see it.
            Cancel = true;
            DiskNotGiven = disk;
            return false;
        }
        if (!readMode) {
            // A new image of a set is made only once the user said go: by the
            // formatter, of the size it formats, or blank of the drive's size.
            if (format) platform::RunFormatter(drive, DisketteLabelText(disk));
            platform::MakeBlankDisketteIfMissing(root);
            // A diskette that carries another label keeps it: the check below
            // then fails and the prompt comes again.
            platform::CreateVolumeLabel(root, label);
        }
        if (LabelIs(root, label)) return true;
    }
}

long TZipFile::SpanRead(HFILE& handle, void* buffer, long count) {
    long done = _hread(handle, buffer, count);
    if (done < 0 || done >= count || !Spanned) return done;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        _lclose(handle);
        handle = HFILE_ERROR;
        if (!AskDisk(ParentWindow, ArchiveDrive(), static_cast<std::uint16_t>(CurrentDisk + 1), true, false))
            return -1;
        CurrentDisk += 1;
        handle = _lopen(ArchiveName, OF_READ);
        if (handle == HFILE_ERROR) return -1;
        const long got = _hread(handle, out + done, count - done);
        if (got < 0) return got;
        done += got;
    }
    return done;
}

long TZipFile::SpanSkip(HFILE& handle, long count) {
    long skipped = 0;
    while (skipped < count) {
        const long piece = std::min<long>(count - skipped, static_cast<long>(kCopyBufferSize));
        const long got = SpanRead(handle, CopyBuffer.data(), piece);
        if (got < 0) return got;
        skipped += got;
        if (got < piece) break;  // the set ends here
    }
    return skipped;
}

char TZipFile::ArchiveDrive() const {
    if (ArchiveName.size() >= 2 && ArchiveName[1] == ':') {
        char c = ArchiveName[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c == 'A' || c == 'B') return c;
    }
    return 0;
}

}  // namespace engine
