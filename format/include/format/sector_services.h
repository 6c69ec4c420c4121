// The PC diskette services the format engine works through, acted out on the
// diskette media: reset, drive parameters, set media type, format and verify
// a track, absolute sector read and write. Formatting an image track fills its
// sectors with F6h; verifying reads them back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "format/drive_units.h"

namespace format {

// Status codes as the BIOS returns them in AH.
inline constexpr std::uint8_t kBiosOk = 0x00;
inline constexpr std::uint8_t kBiosBadCommand = 0x01;
inline constexpr std::uint8_t kBiosWriteProtected = 0x03;
inline constexpr std::uint8_t kBiosSectorNotFound = 0x04;
inline constexpr std::uint8_t kBiosMediaNotSupported = 0x0C;
inline constexpr std::uint8_t kBiosCrcError = 0x10;
inline constexpr std::uint8_t kBiosNoMedia = 0x80;

// BIOS drive types.
inline constexpr std::uint8_t kDrive360 = 1, kDrive1200 = 2, kDrive720 = 3, kDrive1440 = 4;

inline constexpr std::uint8_t kFormatFill = 0xF6;
inline constexpr unsigned kHeads = 2;

// The 11-byte diskette parameter table; byte 4 is the sectors per track.
using ParameterTable = std::array<std::uint8_t, 11>;

struct DriveParameters {
    std::uint8_t driveType = 0;   // BL
    std::uint8_t driveCount = 0;  // DL
};

// One address field of a track layout: cylinder, head, sector, size code (2 = 512 bytes).
struct AddressField {
    std::uint8_t cylinder, head, sector, sizeCode;
};

class DisketteSectorServices {
public:
    // units[n] is drive number n (0 = A:); a null unit is no drive.
    explicit DisketteSectorServices(std::vector<std::shared_ptr<DriveUnit>> units);

    std::uint8_t reset(unsigned drive);
    DriveParameters driveParameters(unsigned drive) const;
    // Chooses the format of the next track formats; on success *table is the
    // parameter table that goes with it.
    std::uint8_t setMediaType(unsigned drive, std::uint8_t highestCylinder, std::uint8_t sectorsPerTrack,
                              ParameterTable* table);
    std::uint8_t formatTrack(unsigned drive, std::uint8_t cylinder, std::uint8_t head, const AddressField* fields,
                             unsigned count);
    std::uint8_t verifyTrack(unsigned drive, std::uint8_t cylinder, std::uint8_t head, unsigned sectors);
    // Logical sector transfers (INT 25h / 26h); false on any error, write
    // protection included.
    bool readSector(unsigned drive, std::uint32_t sector, std::uint8_t* out);
    bool writeSector(unsigned drive, std::uint32_t sector, const std::uint8_t* in);

    // Gives the medium the size of the format just written (an image file
    // longer than that is cut to it); false when it could not.
    bool fitMedium(unsigned drive, std::uint32_t sectors);

    // The system's current parameter table (INT 1Eh vector).
    ParameterTable& systemParameterTable() { return systemTable_; }
    // Cylinder and head of the last track operation (BIOS data area 45h, 46h).
    std::uint8_t lastCylinder() const { return lastCylinder_; }
    std::uint8_t lastHead() const { return lastHead_; }

private:
    DriveUnit* unit(unsigned drive) const;
    std::uint32_t trackStart(std::uint8_t cylinder, std::uint8_t head) const;

    std::vector<std::shared_ptr<DriveUnit>> units_;
    ParameterTable systemTable_;
    std::uint8_t lastCylinder_ = 0, lastHead_ = 0;
};

}  // namespace format
