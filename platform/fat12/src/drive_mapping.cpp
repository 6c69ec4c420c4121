#include "platform/fat12/drive_mapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fat12/geometry.h"

namespace platform::fat12 {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string unescapePercent(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

bool createBlankImage(const std::string& path, std::uint32_t bytes, std::string* error) {
    // Exclusive: never reuse or follow whatever appeared under that name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        if (error) *error = path + ": " + std::strerror(saved);
    }
    return ok;
}

}  // namespace

std::optional<DriveMapping> DriveMapping::parse(std::string_view text, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<DriveMapping> {
        if (error) *error = std::string(why) + ": " + std::string(text);
        return std::nullopt;
    };
    if (text.empty()) return fail("empty drive mapping");
    DriveMapping m;
    m.text_ = std::string(text);
    std::size_t conversionAt = std::string_view::npos, conversionEnd = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        if (conversionAt != std::string_view::npos) return fail("more than one image number in drive mapping");
        std::size_t j = i + 1;
        bool zero = false;
        if (j < text.size() && text[j] == '0') {
            zero = true;
            ++j;
        }
        unsigned width = 0;
        if (j < text.size() && text[j] >= '1' && text[j] <= '9') width = static_cast<unsigned>(text[j++] - '0');
        if (j >= text.size() || text[j] != 'd') return fail("bad image number in drive mapping");
        conversionAt = i;
        conversionEnd = j + 1;
        m.zeroPad_ = zero;
        m.width_ = width;
        i = j;
    }
    if (conversionAt != std::string_view::npos) {
        m.kind_ = MediumKind::ImageSet;
        m.prefix_ = unescapePercent(text.substr(0, conversionAt));
        m.suffix_ = unescapePercent(text.substr(conversionEnd));
        return m;
    }
    m.prefix_ = unescapePercent(text);
    struct stat st {};
    const bool present = ::stat(m.prefix_.c_str(), &st) == 0;
    if ((present && S_ISBLK(st.st_mode)) || (!present && m.prefix_.starts_with("/dev/")))
        m.kind_ = MediumKind::BlockDevice;
    else
        m.kind_ = MediumKind::Image;
    return m;
}

std::string DriveMapping::imagePath(unsigned n) const {
    if (kind_ != MediumKind::ImageSet) return prefix_;
    std::string digits = std::to_string(n);
    if (digits.size() < width_) digits.insert(0, width_ - digits.size(), zeroPad_ ? '0' : ' ');
    return prefix_ + digits + suffix_;
}

unsigned DriveMapping::highestExistingImage() const {
    if (kind_ != MediumKind::ImageSet) return exists(prefix_) ? 1 : 0;
    for (unsigned n = kMaxImage; n >= 1; --n)
        if (exists(imagePath(n))) return n;
    return 0;
}

DisketteDrive::DisketteDrive(char letter, DriveMapping mapping, unsigned defaultSizeCode)
    : letter_(letter), mapping_(std::move(mapping)) {
    if (!geometryForSizeCode(defaultSizeCode)) defaultSizeCode = 144;
    knownSizeCode_ = defaultSizeCode;
    if (mapping_.kind() == MediumKind::ImageSet) {
        const unsigned highest = mapping_.highestExistingImage();
        image_ = highest == 0 ? 1 : highest;
    }
    sizeCode();
}

std::string DisketteDrive::currentPath() const {
    return pickedPath_.empty() ? mapping_.imagePath(image_) : pickedPath_;
}

unsigned DisketteDrive::sizeCode() const {
    // The drive keeps the size of the last medium of a known size it held, so
    // an empty drive (a set image not yet made) still knows what to create.
    struct stat st {};
    if (::stat(currentPath().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (const auto* g = geometryForMediumBytes(static_cast<std::uint64_t>(st.st_size)))
            knownSizeCode_ = g->sizeCode;
    } else if (mapping_.kind() == MediumKind::BlockDevice) {
        std::string ignored;
        if (auto dev = openMedium(&ignored))
            if (const auto* g = geometryForMediumBytes(std::uint64_t{dev->sectorCount()} * kSectorSize))
                knownSizeCode_ = g->sizeCode;
    }
    return knownSizeCode_;
}

bool DisketteDrive::placeImage(unsigned n, bool forWriting, std::string* error, unsigned blankSizeCode) {
    if (n < 1 || n > DriveMapping::kMaxImage) {
        if (error) *error = "no image number " + std::to_string(n);
        return false;
    }
    const unsigned size = geometryForSizeCode(blankSizeCode) ? blankSizeCode : sizeCode();
    pickedPath_.clear();
    atStart_ = false;
    if (mapping_.kind() == MediumKind::ImageSet) image_ = n;
    if (mapping_.kind() == MediumKind::BlockDevice) return true;
    const std::string path = currentPath();
    if (!forWriting || exists(path)) return true;
    return createBlankImage(path, geometryForSizeCode(size)->bytes(), error);
}

void DisketteDrive::placeFile(std::string path) {
    pickedPath_ = std::move(path);
    atStart_ = false;
}

std::shared_ptr<BlockDevice> DisketteDrive::openMedium(std::string* error) const {
    const std::string path = currentPath();
    if (!exists(path)) {
        if (error) *error = "no diskette in drive " + std::string(1, letter_) + ": (" + path + ")";
        return nullptr;
    }
    return FileBlockDevice::open(path, error);
}

}  // namespace platform::fat12
