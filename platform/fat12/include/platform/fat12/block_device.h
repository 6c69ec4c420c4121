// Sector-addressed media under the FAT12 volume and the format engine: image
// files, host block devices, memory (tests) and a fault-injecting wrapper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::fat12 {

inline constexpr std::size_t kSectorSize = 512;

class BlockDevice {
public:
    virtual ~BlockDevice() = default;
    virtual std::uint32_t sectorCount() const = 0;
    // Each transfer moves exactly one 512-byte sector; false on any failure,
    // a sector past the end included.
    virtual bool readSector(std::uint32_t lba, std::uint8_t* out) = 0;
    virtual bool writeSector(std::uint32_t lba, const std::uint8_t* in) = 0;
    virtual bool isWriteProtected() const = 0;
    // Pushes written data to stable storage.
    virtual bool flush() { return true; }
    // Gives the medium the size of a format of `sectors` sectors where it
    // takes one (a longer image file is cut to it); a medium of a size of
    // its own (a device) keeps it. False when the size could not be set.
    virtual bool fitTo(std::uint32_t /*sectors*/) { return true; }
};

// A medium held in memory (tests, fuzzing).
class MemoryBlockDevice final : public BlockDevice {
public:
    explicit MemoryBlockDevice(std::uint32_t sectors);
    explicit MemoryBlockDevice(std::vector<std::uint8_t> image);
    std::uint32_t sectorCount() const override;
    bool readSector(std::uint32_t lba, std::uint8_t* out) override;
    bool writeSector(std::uint32_t lba, const std::uint8_t* in) override;
    bool isWriteProtected() const override { return writeProtected_; }
    bool fitTo(std::uint32_t sectors) override;
    void setWriteProtected(bool on) { writeProtected_ = on; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    bool writeProtected_ = false;
};

// An image file or a host block device opened by path. A medium that cannot be
// opened for writing is opened read-only and then behaves as write-protected.
class FileBlockDevice final : public BlockDevice {
public:
    static std::unique_ptr<FileBlockDevice> open(const std::string& path, std::string* error);
    ~FileBlockDevice() override;
    FileBlockDevice(const FileBlockDevice&) = delete;
    FileBlockDevice& operator=(const FileBlockDevice&) = delete;

    std::uint32_t sectorCount() const override { return sectors_; }
    bool readSector(std::uint32_t lba, std::uint8_t* out) override;
    bool writeSector(std::uint32_t lba, const std::uint8_t* in) override;
    bool isWriteProtected() const override { return readOnly_; }
    bool flush() override;
    bool fitTo(std::uint32_t sectors) override;
    const std::string& path() const { return path_; }

private:
    FileBlockDevice(int fd, std::string path, std::uint32_t sectors, bool readOnly, bool imageFile);
    int fd_;
    std::string path_;
    std::uint32_t sectors_;
    bool readOnly_;
    bool imageFile_;
};

// Sectors that fail every read and write, for exercising bad-track paths.
using BadSectorMap = std::set<std::uint32_t>;

// Wraps a medium and fails the sectors of the map; can also refuse all writes
// as a write-protected diskette does.
class FaultyBlockDevice final : public BlockDevice {
public:
    FaultyBlockDevice(std::shared_ptr<BlockDevice> inner, BadSectorMap bad);
    std::uint32_t sectorCount() const override { return inner_->sectorCount(); }
    bool readSector(std::uint32_t lba, std::uint8_t* out) override;
    bool writeSector(std::uint32_t lba, const std::uint8_t* in) override;
    bool isWriteProtected() const override { return writeProtected_ || inner_->isWriteProtected(); }
    bool flush() override { return inner_->flush(); }
    bool fitTo(std::uint32_t sectors) override { return inner_->fitTo(sectors); }
    void setWriteProtected(bool on) { writeProtected_ = on; }
    BadSectorMap& badSectors() { return bad_; }

private:
    std::shared_ptr<BlockDevice> inner_;
    BadSectorMap bad_;
    bool writeProtected_ = false;
};

}  // namespace platform::fat12
