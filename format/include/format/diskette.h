// Tdiskette: formats diskettes of 360 KB, 720 KB, 1.2 MB and 1.44 MB, track by
// track (full format) or by rewriting the FATs and the root directory of a
// diskette that already holds a file system of the same size (quick format).
// Progress goes to a window as the messages below.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/sector_services.h"
#include "platform/fat12/geometry.h"
#include "platform/winmsg.h"

namespace format {

inline constexpr platform::UINT UM_FORMAT_STATUS = WM_USER + 100;    // 1124: lParam = zero-terminated text
inline constexpr platform::UINT UM_FORMAT_PROGRESS = WM_USER + 101;  // 1125: wParam = percentage

inline constexpr char kFormatCaption[] = "QueltFormat Ver 1.0";
inline constexpr std::uint8_t kNoDrive = 255;
inline constexpr std::size_t kFatBufferSectors = 20;

class Tdiskette {
public:
    Tdiskette(HWND window, DisketteSectorServices& services);
    // Puts the system's diskette parameter table back as it was found.
    ~Tdiskette();
    Tdiskette(const Tdiskette&) = delete;
    Tdiskette& operator=(const Tdiskette&) = delete;

    // True when the diskette in the drive holds a usable FAT boot sector and
    // its FAT could be read whole.
    bool ReadBootSector(char letter);
    // Size code of the drive chosen by ReadBootSector (0 when none).
    unsigned DriveCapacity();
    // Size code the boot sector image describes.
    unsigned DiskSize() const;
    // True when the diskette read last holds a file system that a quick
    // format of this size can keep; QuickFormat says why not otherwise.
    bool QuickFormatPossible(unsigned sizeCode) const;
    bool QuickFormat(unsigned sizeCode);
    bool FullFormat(unsigned sizeCode);
    // The label of the next format, a text of the user's (UTF-8), as DOS
    // keeps it (platform/volume_label.h); none when DOS would refuse it.
    void SetVolumeLabel(std::string_view text);
    // Stops a running full format before its next track.
    void RequestCancel() { CancelRequested = 1; }

    std::uint8_t driveCount() const { return DriveCount; }
    char drive() const { return static_cast<char>(Drive); }
    const std::array<std::uint8_t, 512>& bootSector() const { return BootSector; }
    const std::string& volumeLabel() const { return VolumeLabel; }
    // True when the last full format ended because a cancel was requested.
    bool wasCancelled() const { return cancelled_; }

    // FAT entry n of the Fat buffer, 12 or 16 bits wide as Fat16 says.
    std::uint16_t fatEntry(std::uint32_t n) const;
    void setFatEntry(std::uint32_t n, std::uint16_t value);

private:
    void report(std::string_view text, unsigned position, unsigned total);
    unsigned driveNumber() const { return static_cast<unsigned>(Drive - 'A'); }
    const char* bootSectorLabel() const;
    void buildBootSector(const platform::fat12::DisketteGeometry& g);
    void buildTrackLayout(const platform::fat12::DisketteGeometry& g);
    bool bootSectorMatches(const platform::fat12::DisketteGeometry& g) const;
    void cleanFat();
    bool writeFats();
    bool writeRootDirectory();
    bool formatAllTracks(const platform::fat12::DisketteGeometry& g);
    void markBadTrack(const platform::fat12::DisketteGeometry& g);
    bool readSector(std::uint32_t sector);
    bool writeSector(std::uint32_t sector);
    std::uint16_t sectorsPerFat() const;
    std::uint32_t totalSectors() const;

    HWND Window;
    DisketteSectorServices& services_;
    std::uint8_t Drive = kNoDrive;
    std::array<std::uint8_t, 512> BootSector{};
    std::array<std::uint8_t, 512> RootSector{};
    std::vector<std::uint8_t> Fat;
    bool Fat16 = false;
    std::array<std::uint8_t, 512> SectorBuffer{};
    std::vector<AddressField> TrackLayout;
    std::uint8_t Tracks = 0;
    std::uint16_t FirstRootSector = 0;
    std::uint16_t RootSectors = 0;
    std::uint8_t DriveType = 0;
    std::uint16_t Capacity = 0;
    std::uint8_t DriveCount = 0;
    std::string VolumeLabel;
    volatile std::uint16_t CancelRequested = 0;
    ParameterTable SavedParamTable{};
    bool fatLoaded_ = false;
    bool cancelled_ = false;
};

}  // namespace format
