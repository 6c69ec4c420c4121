#include "format/diskette.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "format/boot_loader.h"
#include "platform/fat12/boot_sector.h"
#include "platform/fat12/directory_entry.h"
#include "platform/fat12/dos_clock.h"
#include "platform/fat12/fat_table.h"
#include "platform/msgbox.h"
#include "platform/volume_label.h"

namespace format {

using platform::fat12::DisketteGeometry;
using platform::fat12::geometryForSizeCode;
using platform::fat12::readLe16;
using platform::fat12::readLe32;
using platform::fat12::writeLe16;
using platform::fat12::writeLe32;

namespace {

constexpr std::size_t kFatBytes = kFatBufferSectors * 512;
constexpr char kBlankLabel[] = "           ";
// What the boot sector carries for a volume without a label; peers such as
// fsck.fat take 11 blanks there for a damaged label.
constexpr char kNoNameLabel[] = "NO NAME    ";

std::uint16_t randomSerialLow() {
    static std::mt19937 generator(static_cast<std::uint32_t>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return static_cast<std::uint16_t>(std::uniform_int_distribution<unsigned>(0, 65534)(generator));
}

void errorBox(HWND owner, const std::string& text) {
    MessageBox(owner, text, kFormatCaption, MB_OK | MB_ICONERROR);
}

}  // namespace

Tdiskette::Tdiskette(HWND window, DisketteSectorServices& services)
    : Window(window), services_(services), Fat(kFatBytes, 0), VolumeLabel(kBlankLabel) {
    TrackLayout.reserve(20480 / 4);
    DriveCount = services_.driveParameters(0).driveCount;
    SavedParamTable = services_.systemParameterTable();
}

Tdiskette::~Tdiskette() { services_.systemParameterTable() = SavedParamTable; }

void Tdiskette::report(std::string_view text, unsigned position, unsigned total) {
    if (total > 0) SendMessage(Window, UM_FORMAT_PROGRESS, position * 100 / total, 0);
    if (!text.empty()) {
        // The receiver may keep the pointer only during the call.
        const std::string copy(text);
        SendMessage(Window, UM_FORMAT_STATUS, 0, reinterpret_cast<platform::LPARAM>(copy.c_str()));
    }
}

bool Tdiskette::readSector(std::uint32_t sector) {
    return services_.readSector(driveNumber(), sector, SectorBuffer.data());
}

bool Tdiskette::writeSector(std::uint32_t sector) {
    return services_.writeSector(driveNumber(), sector, SectorBuffer.data());
}

std::uint16_t Tdiskette::sectorsPerFat() const { return readLe16(BootSector.data() + 22); }

std::uint32_t Tdiskette::totalSectors() const {
    const std::uint16_t total = readLe16(BootSector.data() + 19);
    return total != 0 ? total : readLe32(BootSector.data() + 32);
}

bool Tdiskette::ReadBootSector(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'Z') return false;
    fatLoaded_ = false;
    Drive = static_cast<std::uint8_t>(letter);
    report("Reading Boot Sector...", 0, 0);
    bool ok = readSector(0);
    if (ok) {
        BootSector = SectorBuffer;
        const std::uint8_t spc = BootSector[13];
        const std::uint8_t media = BootSector[21];
        ok = readLe16(BootSector.data() + 11) == 512 && (spc == 1 || spc == 2) && BootSector[16] == 2 &&
             (media == 0xF0 || media == 0xFD || media == 0xF9);
        // The FAT buffer holds 20 sectors; a larger FAT is no diskette we can
        // quick-format, so it is not read at all.
        ok = ok && sectorsPerFat() >= 1 && sectorsPerFat() <= kFatBufferSectors;
    }
    if (ok) {
        Fat16 = totalSectors() / BootSector[13] > 20740;
        report("Reading Fats...", 0, 0);
        std::fill(Fat.begin(), Fat.end(), 0);
        for (std::uint32_t i = 0; i < sectorsPerFat() && ok; ++i) {
            ok = readSector(1 + i);
            if (ok) std::memcpy(Fat.data() + i * 512, SectorBuffer.data(), 512);
        }
        // A FAT read only in part would write back whatever the rest of the
        // buffer holds; such a diskette is offered the full format only.
        fatLoaded_ = ok;
    }
    report(" ", 0, 0);
    return ok;
}

unsigned Tdiskette::DriveCapacity() {
    if (Drive == kNoDrive) return 0;
    const DriveParameters p = services_.driveParameters(driveNumber());
    DriveCount = p.driveCount;
    DriveType = p.driveType;
    switch (DriveType) {
        case kDrive360: Capacity = 360; break;
        case kDrive1200: Capacity = 122; break;
        case kDrive720: Capacity = 720; break;
        case kDrive1440: Capacity = 144; break;
        default: Capacity = 0; break;
    }
    return Capacity;
}

unsigned Tdiskette::DiskSize() const {
    const std::uint8_t media = BootSector[21];
    const std::uint16_t spf = sectorsPerFat();
    if (media == 0xF9 && spf == 3) return 720;
    if (media == 0xF9 && spf == 7) return 122;
    if (media == 0xF0 && spf == 9) return 144;
    return 360;
}

// A text that DOS would refuse as a label leaves the diskette without one.
void Tdiskette::SetVolumeLabel(std::string_view text) {
    VolumeLabel = platform::DosVolumeLabel(text).value_or("");
    VolumeLabel.resize(11, ' ');
}

std::uint16_t Tdiskette::fatEntry(std::uint32_t n) const {
    if (Fat16) return n * 2 + 1 < Fat.size() ? readLe16(Fat.data() + n * 2) : 0;
    return n * 3 / 2 + 1 < Fat.size() ? platform::fat12::getFat12Entry(Fat.data(), n) : 0;
}

void Tdiskette::setFatEntry(std::uint32_t n, std::uint16_t value) {
    if (Fat16) {
        if (n * 2 + 1 < Fat.size()) writeLe16(Fat.data() + n * 2, value);
    } else if (n * 3 / 2 + 1 < Fat.size()) {
        platform::fat12::setFat12Entry(Fat.data(), n, value);
    }
}

const char* Tdiskette::bootSectorLabel() const {
    return VolumeLabel == kBlankLabel ? kNoNameLabel : VolumeLabel.c_str();
}

void Tdiskette::buildBootSector(const DisketteGeometry& g) {
    const std::uint32_t keptSerial = readLe32(BootSector.data() + 39);
    std::array<std::uint8_t, 512>& b = BootSector;
    b.fill(0);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(b.data() + 3, "MSDOS5.0", 8);
    writeLe16(b.data() + 11, 512);
    b[13] = g.sectorsPerCluster;
    writeLe16(b.data() + 14, 1);
    b[16] = 2;
    writeLe16(b.data() + 17, g.rootEntries);
    writeLe16(b.data() + 19, g.totalSectors());
    b[21] = g.media;
    writeLe16(b.data() + 22, g.sectorsPerFat);
    writeLe16(b.data() + 24, g.sectorsPerTrack);
    writeLe16(b.data() + 26, g.heads);
    writeLe32(b.data() + 28, 0);
    writeLe32(b.data() + 32, g.totalSectors());
    b[38] = 0x29;
    const std::uint32_t serial =
        keptSerial != 0 ? keptSerial
                        : (std::uint32_t{static_cast<std::uint16_t>(g.media * 256 + g.sectorsPerFat)} << 16) |
                              randomSerialLow();
    writeLe32(b.data() + 39, serial);
    std::memcpy(b.data() + 43, bootSectorLabel(), 11);
    std::memcpy(b.data() + 54, "FAT12   ", 8);
    const auto loader = bootLoader();
    std::copy(loader.begin(), loader.end(), b.begin() + kBootLoaderOffset);
    FirstRootSector = static_cast<std::uint16_t>(2 * g.sectorsPerFat + 1);
    RootSectors = static_cast<std::uint16_t>(g.rootEntries * 32 / 512);
    Tracks = g.cylinders;
}

void Tdiskette::buildTrackLayout(const DisketteGeometry& g) {
    TrackLayout.clear();
    for (unsigned c = 0; c < g.cylinders; ++c)
        for (unsigned h = 0; h < g.heads; ++h)
            for (unsigned r = 1; r <= g.sectorsPerTrack; ++r)
                TrackLayout.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                       static_cast<std::uint8_t>(r), 2});
}

bool Tdiskette::bootSectorMatches(const DisketteGeometry& g) const {
    const auto& b = BootSector;
    return readLe16(b.data() + 11) == 512 && b[13] == g.sectorsPerCluster && readLe16(b.data() + 14) == 1 &&
           b[16] == 2 && readLe16(b.data() + 17) == g.rootEntries && totalSectors() == g.totalSectors() &&
           b[21] == g.media && sectorsPerFat() == g.sectorsPerFat;
}

void Tdiskette::cleanFat() {
    const std::uint32_t last = totalSectors() / BootSector[13] - 1;
    for (std::uint32_t n = 2; n <= last; ++n) {
        const std::uint16_t v = fatEntry(n);
        if (v != 0 && v != platform::fat12::kBadCluster) setFatEntry(n, 0);
    }
}

bool Tdiskette::writeFats() {
    const std::uint16_t spf = sectorsPerFat();
    for (unsigned copy = 0; copy < 2; ++copy) {
        for (std::uint32_t i = 0; i < spf; ++i) {
            std::memcpy(SectorBuffer.data(), Fat.data() + i * 512, 512);
            if (!writeSector(1 + copy * spf + i)) return false;
        }
    }
    return true;
}

bool Tdiskette::writeRootDirectory() {
    if (VolumeLabel != kBlankLabel) {
        RootSector.fill(0);
        std::memcpy(RootSector.data(), VolumeLabel.data(), 11);
        RootSector[11] = platform::fat12::kAttrVolumeLabel | platform::fat12::kAttrArchive;
        const auto now = platform::fat12::dosStampNow();
        writeLe16(RootSector.data() + 22, now.time);
        writeLe16(RootSector.data() + 24, now.date);
        SectorBuffer = RootSector;
    } else {
        SectorBuffer.fill(0);
    }
    for (std::uint32_t i = 0; i < RootSectors; ++i) {
        if (!writeSector(FirstRootSector + i)) return false;
        SectorBuffer.fill(0);
    }
    return true;
}

bool Tdiskette::QuickFormatPossible(unsigned sizeCode) const {
    const DisketteGeometry* g = geometryForSizeCode(sizeCode);
    // The FATs and root are written where the diskette's own boot sector puts
    // them, so its layout must be exactly that of the size asked for.
    return g && Drive != kNoDrive && fatLoaded_ && sizeCode == DiskSize() && bootSectorMatches(*g);
}

bool Tdiskette::QuickFormat(unsigned sizeCode) {
    const DisketteGeometry* g = geometryForSizeCode(sizeCode);
    if (!QuickFormatPossible(sizeCode)) {
        // What was read decides the reason: no file system at all, or one of another size.
        if (Drive == kNoDrive) return false;
        if (!fatLoaded_)
            errorBox(Window, services_.reset(driveNumber()) == kBiosNoMedia
                                 ? "No media in the drive !"
                                 : "Unable quick format, the diskette is not formatted !");
        else
            errorBox(Window, "Unable quick format, different sizes !");
        return false;
    }
    buildBootSector(*g);
    report("Cleaning FAT ...", 0, 0);
    cleanFat();
    setFatEntry(0, static_cast<std::uint16_t>(0xF00 | g->media));
    setFatEntry(1, 0xFFF);
    bool ok = true;
    report("Writting FAT ...", 33, 100);
    ok = writeFats();
    if (ok) {
        report("Writting root directory...", 75, 100);
        // The boot sector keeps its geometry and serial; only the label it
        // carries follows the new root directory.
        ok = readSector(0);
        if (ok) {
            std::memcpy(SectorBuffer.data() + 43, bootSectorLabel(), 11);
            ok = writeSector(0) && writeRootDirectory() && services_.fitMedium(driveNumber(), totalSectors());
        }
    }
    report(" ", 0, 100);
    return ok;
}

bool Tdiskette::FullFormat(unsigned sizeCode) {
    CancelRequested = 0;
    cancelled_ = false;
    const DisketteGeometry* g = geometryForSizeCode(sizeCode);
    if (!g || Drive == kNoDrive) return false;
    buildBootSector(*g);
    buildTrackLayout(*g);
    Fat16 = totalSectors() / BootSector[13] > 20740;
    std::fill(Fat.begin(), Fat.end(), 0);
    Fat[0] = g->media;
    Fat[1] = 0xFF;
    Fat[2] = 0xFF;
    report("Initializing...", 0, 100);
    services_.reset(driveNumber());
    ParameterTable table{};
    const std::uint8_t status = services_.setMediaType(driveNumber(), static_cast<std::uint8_t>(g->cylinders - 1),
                                                       g->sectorsPerTrack, &table);
    if (status != kBiosOk) {
        const char* text = status == kBiosBadCommand         ? "function not available !"
                           : status == kBiosMediaNotSupported ? "Not supported or drive type unknown !"
                           : status == kBiosNoMedia           ? "No media in the drive !"
                                                              : "";
        errorBox(Window, text);
        return false;
    }
    services_.systemParameterTable() = table;
    bool ok = formatAllTracks(*g);
    if (ok) {
        report("Updating system areas...", 0, 100);
        services_.reset(driveNumber());
        SectorBuffer = BootSector;
        // The medium ends where the format does: a 720 KB image is 737,280 bytes long.
        ok = writeSector(0) && writeFats() && writeRootDirectory() &&
             services_.fitMedium(driveNumber(), g->totalSectors());
    }
    report(" ", 0, 100);
    return ok;
}

bool Tdiskette::formatAllTracks(const DisketteGeometry& g) {
    unsigned cylinder = 0, head = 0, retries = 0;
    std::size_t layout = 0;
    const unsigned drive = driveNumber();
    while (cylinder < g.cylinders) {
        if (CancelRequested) {
            // Only ever between tracks, so no track is left half written.
            cancelled_ = true;
            report(" ", 0, 100);
            return false;
        }
        report("Format : Track : " + std::to_string(cylinder) + " Head : " + std::to_string(head), cylinder,
               g.cylinders);
        const auto c = static_cast<std::uint8_t>(cylinder), h = static_cast<std::uint8_t>(head);
        const std::uint8_t formatted = services_.formatTrack(drive, c, h, &TrackLayout[layout], g.sectorsPerTrack);
        if (formatted != kBiosOk && cylinder == 0 && head == 0) return false;
        if (services_.verifyTrack(drive, c, h, g.sectorsPerTrack) != kBiosOk) {
            if (++retries <= 3) continue;
            if (cylinder == 0 && head == 0) return false;
            markBadTrack(g);
        }
        retries = 0;
        report("", cylinder, g.cylinders);
        layout += g.sectorsPerTrack;
        if (++head == g.heads) {
            head = 0;
            ++cylinder;
        }
    }
    report(" ", 0, 100);
    return true;
}

void Tdiskette::markBadTrack(const DisketteGeometry& g) {
    const std::uint32_t c = services_.lastCylinder(), h = services_.lastHead();
    const std::uint32_t firstData = FirstRootSector + RootSectors;
    for (std::uint32_t r = 0; r < g.sectorsPerTrack; ++r) {
        const std::uint32_t sector = (c * g.heads + h) * g.sectorsPerTrack + r;
        if (sector < firstData) continue;
        setFatEntry((sector - firstData) / g.sectorsPerCluster + 2, platform::fat12::kBadCluster);
    }
}

}  // namespace format
