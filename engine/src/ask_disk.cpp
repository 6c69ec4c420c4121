// The diskette prompt of a set: which diskette is asked for, what the one in
// the drive turned out to be when it was not the right one, and, when
// writing, the rules for formatting and labelling the diskette offered.
#include <algorithm>

#include "engine/zip_file.h"
#include "platform/codepage.h"
#include "platform/diskette_provider.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"
#include "span_support.h"

namespace engine {
namespace {

// "1" for a label "PKBACK# 001": the diskette number a set's label gives; 0 for any other label.
unsigned SetNumberOfLabel(const std::string& label) {
    const std::string prefix = DisketteLabelText(0).substr(0, 8);
    if (label.size() != 11 || label.compare(0, 8, prefix) != 0) return 0;
    unsigned number = 0;
    for (std::size_t i = 8; i < 11; ++i) {
        if (label[i] < '0' || label[i] > '9') return 0;
        number = number * 10 + static_cast<unsigned>(label[i] - '0');
    }
    return number;
}

// SET.ZIP of a:SET.ZIP or A:\DIR\SET.ZIP.
std::string FileNameOf(const std::string& path) {
    const auto cut = path.find_last_of(":\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string TZipFile::DisketteFound(const std::string& root) const {
    const std::string drive = "Drive " + root.substr(0, 2) + " holds ";
    if (!platform::DisketteInDrive(root)) return drive + "no diskette !";
    if (!platform::DisketteFormatted(root)) return drive + "a diskette that is not formatted !";
    const auto label = platform::DisketteLabelText(root);
    if (!label) return drive + "a diskette without label !";
    for (std::size_t d = 0; d < SetDiskettes.size(); ++d)
        if (SetDiskettes[d] == platform::DisketteIdentity(root))
            return drive + "disk #" + std::to_string(d + 1) + " of the set being written !";
    if (const unsigned number = SetNumberOfLabel(*label)) {
        const std::string disk = drive + "disk #" + std::to_string(number) + " of a set";
        return platform::FileExists(ArchiveName) ? disk + " !" : disk + ", without " + FileNameOf(ArchiveName) + " !";
    }
    return drive + "a diskette labelled \"" + platform::Cp437ToUtf8(*label) + "\" !";
}

bool TZipFile::AskDisk(HWND window, char drive, std::uint16_t disk, bool readMode, bool format) {
    // The pieces of a split archive are files beside it: nothing to insert,
    // only a piece that is not there to name, which fails what needed it.
    if (Split) {
        if (!readMode || platform::FileExists(DiskFileName(disk))) return true;
        EngineBox(window, "Piece of the split archive not found : " + DiskFileName(disk) + " !", MB_OK | MB_ICONSTOP);
        DiskNotGiven = disk;
        return false;
    }
    // Past diskette 999 no label can name the diskette, so none can be the right one.
    if (disk > kLastLabelledDisk) return false;
    const std::string root = std::string(1, drive) + ":\\";
    const std::string label = DisketteLabelFileName(disk);
    const std::string prompt = "Please insert disk #" + std::to_string(disk + 1);
    platform::DisketteRequest request{window, drive, disk, readMode, prompt, kEngineCaption};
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
        // A prompt that comes again says what was in the drive instead.
        auto again = [&]() { request.text = prompt + "\r\n\r\n" + DisketteFound(root); };
        if (readMode) {
            // The right label without the archive's file is a diskette of another set.
            if (LabelIs(root, label) && platform::FileExists(ArchiveName)) return true;
            again();
            continue;
        }
        // A diskette this set already holds a piece on is never formatted or
        // written again: that would lose the set being made.
        const std::string identity = platform::DisketteIdentity(root);
        if (!identity.empty() && std::find(SetDiskettes.begin(), SetDiskettes.end(), identity) != SetDiskettes.end()) {
            again();
            continue;
        }
        const bool hadDiskette = platform::DisketteInDrive(root);
        // The formatter asks before it formats a diskette that holds files; one
        // that was not formatted keeps them, and another diskette is asked for.
        if (format && !platform::RunFormatter(drive, DisketteLabelText(disk))) {
            const auto contents = platform::DisketteContentsOf(root);
            if (contents && !contents->names.empty()) {
                again();
                continue;
            }
        }
        // A new image of a set is made only once the user said go: by the
        // formatter, of the size it formats, or blank of the drive's size.
        platform::MakeBlankDisketteIfMissing(root);
        // A diskette that carries another label keeps it: the check below
        // then fails and the prompt comes again.
        platform::CreateVolumeLabel(root, label);
        if (LabelIs(root, label)) {
            if (SetDiskettes.size() <= disk) SetDiskettes.resize(disk + 1u);
            SetDiskettes[disk] = platform::DisketteIdentity(root);
            return true;
        }
        again();
        // An image made for this diskette that did not become it is not left behind.
        if (!hadDiskette) platform::RemoveDisketteImage(root);
    }
}

}  // namespace engine
