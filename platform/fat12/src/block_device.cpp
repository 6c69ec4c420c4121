#include "platform/fat12/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace platform::fat12 {

MemoryBlockDevice::MemoryBlockDevice(std::uint32_t sectors) : bytes_(std::size_t{sectors} * kSectorSize, 0) {}

MemoryBlockDevice::MemoryBlockDevice(std::vector<std::uint8_t> image) : bytes_(std::move(image)) {
    bytes_.resize(bytes_.size() / kSectorSize * kSectorSize);
}

std::uint32_t MemoryBlockDevice::sectorCount() const {
    return static_cast<std::uint32_t>(bytes_.size() / kSectorSize);
}

bool MemoryBlockDevice::readSector(std::uint32_t lba, std::uint8_t* out) {
    if (lba >= sectorCount()) return false;
    std::memcpy(out, bytes_.data() + std::size_t{lba} * kSectorSize, kSectorSize);
    return true;
}

bool MemoryBlockDevice::writeSector(std::uint32_t lba, const std::uint8_t* in) {
    if (writeProtected_ || lba >= sectorCount()) return false;
    std::memcpy(bytes_.data() + std::size_t{lba} * kSectorSize, in, kSectorSize);
    return true;
}

// Only ever shorter: a format never needs more than the medium has.
bool MemoryBlockDevice::fitTo(std::uint32_t sectors) {
    if (sectors < sectorCount()) bytes_.resize(std::size_t{sectors} * kSectorSize);
    return true;
}

namespace {

bool mediumSize(int fd, const struct stat& st, std::uint64_t* bytes) {
    if (S_ISREG(st.st_mode)) {
        *bytes = static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    if (S_ISBLK(st.st_mode)) return ioctl(fd, BLKGETSIZE64, bytes) == 0;
    return false;
}

}  // namespace

std::unique_ptr<FileBlockDevice> FileBlockDevice::open(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<FileBlockDevice> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    bool readOnly = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        readOnly = true;
    }
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    std::uint64_t bytes = 0;
    if (fstat(fd, &st) != 0 || !mediumSize(fd, st, &bytes)) {
        ::close(fd);
        return fail("not an image file or block device");
    }
    const std::uint64_t sectors = bytes / kSectorSize;
    if (sectors == 0 || sectors > std::numeric_limits<std::uint32_t>::max()) {
        ::close(fd);
        return fail("medium size not usable");
    }
    return std::unique_ptr<FileBlockDevice>(
        new FileBlockDevice(fd, path, static_cast<std::uint32_t>(sectors), readOnly, S_ISREG(st.st_mode)));
}

FileBlockDevice::FileBlockDevice(int fd, std::string path, std::uint32_t sectors, bool readOnly, bool imageFile)
    : fd_(fd), path_(std::move(path)), sectors_(sectors), readOnly_(readOnly), imageFile_(imageFile) {}

FileBlockDevice::~FileBlockDevice() { ::close(fd_); }

bool FileBlockDevice::readSector(std::uint32_t lba, std::uint8_t* out) {
    if (lba >= sectors_) return false;
    const off_t at = static_cast<off_t>(lba) * static_cast<off_t>(kSectorSize);
    std::size_t done = 0;
    while (done < kSectorSize) {
        const ssize_t n = ::pread(fd_, out + done, kSectorSize - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileBlockDevice::writeSector(std::uint32_t lba, const std::uint8_t* in) {
    if (readOnly_ || lba >= sectors_) return false;
    const off_t at = static_cast<off_t>(lba) * static_cast<off_t>(kSectorSize);
    std::size_t done = 0;
    while (done < kSectorSize) {
        const ssize_t n = ::pwrite(fd_, in + done, kSectorSize - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileBlockDevice::flush() { return readOnly_ || ::fsync(fd_) == 0; }

bool FileBlockDevice::fitTo(std::uint32_t sectors) {
    if (!imageFile_ || sectors >= sectors_) return true;
    if (readOnly_ || ::ftruncate(fd_, static_cast<off_t>(sectors) * static_cast<off_t>(kSectorSize)) != 0) return false;
    sectors_ = sectors;
    return true;
}

FaultyBlockDevice::FaultyBlockDevice(std::shared_ptr<BlockDevice> inner, BadSectorMap bad)
    : inner_(std::move(inner)), bad_(std::move(bad)) {}

bool FaultyBlockDevice::readSector(std::uint32_t lba, std::uint8_t* out) {
    return !bad_.contains(lba) && inner_->readSector(lba, out);
}

bool FaultyBlockDevice::writeSector(std::uint32_t lba, const std::uint8_t* in) {
    return !writeProtected_ && !bad_.contains(lba) && inner_->writeSector(lba, in);
}

}  // namespace platform::fat12
