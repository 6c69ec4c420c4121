// The [Drives] mapping of a diskette drive and the medium it holds:
//   A=/dev/fd0            a block device
//   A=/path/disk.img      one image file
//   A=/path/disk%03d.img  an image set, numbered from 1
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fat12/block_device.h"

namespace platform::fat12 {

enum class MediumKind { BlockDevice, Image, ImageSet };

class DriveMapping {
public:
    // Null with a reason for an empty text or a pattern with more than one
    // number or a conversion other than %d, %Nd and %0Nd ("%%" is a percent).
    static std::optional<DriveMapping> parse(std::string_view text, std::string* error);

    MediumKind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    // The path of image number n of a set; the one path otherwise.
    std::string imagePath(unsigned n) const;
    // The highest-numbered image of a set that exists; 0 when none does.
    unsigned highestExistingImage() const;

    static constexpr unsigned kMaxImage = 999;

private:
    MediumKind kind_ = MediumKind::Image;
    std::string text_;
    std::string prefix_, suffix_;  // around the number of a set
    unsigned width_ = 0;
    bool zeroPad_ = false;
};

// One diskette drive: its mapping and the image placed in it.
class DisketteDrive {
public:
    // defaultSizeCode is the drive's size while no medium tells otherwise.
    DisketteDrive(char letter, DriveMapping mapping, unsigned defaultSizeCode = 144);

    char letter() const { return letter_; }
    const DriveMapping& mapping() const { return mapping_; }
    // At start: the highest-numbered image that exists, else image 1.
    unsigned currentImage() const { return image_; }
    // True while the drive holds what it held at start: nothing was put in since.
    bool atStart() const { return atStart_; }
    std::string currentPath() const;

    // Puts image n of a set into the drive. When writing and the image does
    // not exist, a blank (unformatted) image is created, exclusively, of the
    // size code given (a format's) or else of the drive's size; a single image
    // that is missing is created the same way.
    bool placeImage(unsigned n, bool forWriting, std::string* error, unsigned blankSizeCode = 0);
    // Puts a file the user picked at a prompt into the drive instead.
    void placeFile(std::string path);

    // The size code of the drive: that of the medium when its size is one of
    // the four, else that of the last such medium seen, else the default.
    unsigned sizeCode() const;
    // Opens what is in the drive; null (with a reason) when there is nothing.
    std::shared_ptr<BlockDevice> openMedium(std::string* error) const;

private:
    char letter_;
    DriveMapping mapping_;
    mutable unsigned knownSizeCode_;
    unsigned image_ = 1;
    bool atStart_ = true;
    std::string pickedPath_;
};

}  // namespace platform::fat12
