#include "diskette_drives.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "format/diskette.h"
#include "format/drive_units.h"
#include "format/format_consent.h"
#include "format/sector_services.h"
#include "platform/diskette_drives.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"

namespace cli {
namespace {

// The formatter's progress window: the status texts go to stderr once each.
class FormatProgress final : public platform::MessageWindow {
public:
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
        if (msg == format::UM_FORMAT_STATUS && lParam) {
            std::string text = reinterpret_cast<const char*>(lParam);
            // One line per track would bury everything else.
            const bool perTrack = text.rfind("Format : Track", 0) == 0;
            if (text != last_ && text != " " && !perTrack) std::fprintf(stderr, "%s\n", text.c_str());
            last_ = text;
        }
        return 0;
    }

private:
    std::string last_;
};

// With nobody at the keyboard, a prompt that comes back unchanged again and
// again would never end; after a few rounds it counts as cancelled.
constexpr int kUnattendedRepeats = 3;

}  // namespace

bool FormatDiskette(char drive, unsigned sizeCode, bool quickOnly, bool preferQuick, const char* label,
                    bool confirmed) {
    auto provider = platform::InstalledDiskettes();
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 32);
    if (!provider || !provider->Drive(drive)) return false;
    std::vector<std::shared_ptr<format::DriveUnit>> units;
    for (char letter : {'A', 'B'}) {
        auto* mapped = provider->Drive(letter);
        units.push_back(mapped ? std::make_shared<format::MappedDriveUnit>(*mapped) : nullptr);
    }
    format::DisketteSectorServices services(std::move(units));
    FormatProgress window;
    format::Tdiskette disk(&window, services);
    disk.ReadBootSector(drive);
    if (label && *label) disk.SetVolumeLabel(label);
    const bool quick = quickOnly || (preferQuick && disk.QuickFormatPossible(sizeCode));
    // A quick format that cannot be done says why without asking anything first.
    if ((!quick || disk.QuickFormatPossible(sizeCode)) && !format::ConsentToFormat(nullptr, drive, confirmed))
        return false;
    // Only a full format makes a missing image; one that then fails goes again.
    bool created = false;
    if (!quick) provider->MakeBlankIfMissing(drive, sizeCode, &created);
    const bool ok = quick ? disk.QuickFormat(sizeCode) : disk.FullFormat(sizeCode);
    if (!ok) {
        ::MessageBox(nullptr, "Could not format Drive !", format::kFormatCaption, MB_OK | MB_ICONERROR);
        if (created) provider->RemoveImage(drive);
    }
    return ok;
}

void InstallDisketteDrives(bool answerYes) {
    std::vector<std::string> errors;
    auto provider =
        platform::InstallDisketteDrivesFrom(platform::IniFileLocation(platform::ProgramPath()), &errors);
    for (const auto& error : errors) std::fprintf(stderr, "tarvo-cli: [Drives] %s\n", error.c_str());

    // The formatter of the spanning prompt: the size of the drive, quick when
    // the diskette already holds a file system of that size.
    platform::SetFormatterHook([provider](char drive, const std::string& label) {
        auto* mapped = provider->Drive(drive);
        return mapped && FormatDiskette(drive, mapped->sizeCode(), false, true, label.c_str(), false);
    });

    if (!answerYes) return;
    auto previous = platform::SetDisketteHook(nullptr);
    struct Last {
        char drive = 0;
        unsigned disk = 0;
        bool readMode = false;
        int times = 0;
    };
    auto last = std::make_shared<Last>();
    platform::SetDisketteHook([previous, last](const platform::DisketteRequest& r) {
        if (last->times > 0 && r.drive == last->drive && r.disk == last->disk && r.readMode == last->readMode) {
            if (++last->times > kUnattendedRepeats) {
                std::fprintf(stderr, "tarvo-cli: diskette #%u is not in drive %c: (cancelled)\n", r.disk + 1,
                             r.drive);
                last->times = 0;
                return false;
            }
        } else {
            *last = Last{r.drive, r.disk, r.readMode, 1};
        }
        return previous ? previous(r) : true;
    });
}

}  // namespace cli
