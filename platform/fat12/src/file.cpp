#include "platform/fat12/file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/fat12/dos_clock.h"

namespace platform::fat12 {

Fat12File::Fat12File(std::shared_ptr<Fat12Volume> volume, const EntryLocation& where, const DirectoryEntry& entry,
                     std::vector<std::uint16_t> chain, OpenMode mode)
    : volume_(std::move(volume)), where_(where), entry_(entry), chain_(std::move(chain)), mode_(mode) {}

Fat12File::~Fat12File() { close(); }

long Fat12File::read(void* buffer, std::size_t count) {
    if (!open_ || mode_ == OpenMode::Write) {
        status_ = Status::AccessDenied;
        return -1;
    }
    if (position_ >= entry_.size) return 0;
    count = std::min<std::size_t>({count, entry_.size - position_,
                                   static_cast<std::size_t>(std::numeric_limits<long>::max())});
    auto* out = static_cast<std::uint8_t*>(buffer);
    const auto& p = volume_->parameters();
    const std::uint32_t clusterBytes = p.clusterBytes();
    std::array<std::uint8_t, kSectorSize> sector{};
    std::size_t done = 0;
    while (done < count) {
        const std::uint16_t cluster = chain_[position_ / clusterBytes];
        const std::uint32_t within = position_ % clusterBytes;
        const std::uint32_t lba = volume_->firstSectorOf(cluster) + within / kSectorSize;
        const std::uint32_t offset = within % kSectorSize;
        const std::size_t take = std::min<std::size_t>(kSectorSize - offset, count - done);
        if (!volume_->device().readSector(lba, sector.data())) {
            status_ = Status::IoError;
            return -1;
        }
        std::memcpy(out + done, sector.data() + offset, take);
        done += take;
        position_ += static_cast<std::uint32_t>(take);
    }
    return static_cast<long>(done);
}

long Fat12File::write(const void* buffer, std::size_t count) {
    if (!open_ || mode_ == OpenMode::Read) {
        status_ = Status::AccessDenied;
        return -1;
    }
    if (position_ > entry_.size) {
        // Fill the gap left by a seek past the end.
        const std::uint32_t target = position_;
        position_ = entry_.size;
        const long gap = writeAt(nullptr, target - entry_.size);
        if (gap < 0) return -1;
        if (position_ < target) return 0;  // full before the data even started
    }
    return writeAt(static_cast<const std::uint8_t*>(buffer), count);
}

long Fat12File::writeAt(const std::uint8_t* data, std::size_t count) {
    const auto& p = volume_->parameters();
    const std::uint32_t clusterBytes = p.clusterBytes();
    count = std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max() - position_);
    count = std::min<std::size_t>(count, static_cast<std::size_t>(std::numeric_limits<long>::max()));
    std::array<std::uint8_t, kSectorSize> sector{};
    std::size_t done = 0;
    status_ = Status::Ok;
    while (done < count) {
        const std::size_t index = position_ / clusterBytes;
        if (index >= chain_.size()) {
            std::uint16_t added = 0;
            const Status s = volume_->allocateCluster(chain_.empty() ? 0 : chain_.back(), &added);
            if (s != Status::Ok) {
                status_ = s;
                break;  // a short write: the medium is full
            }
            if (chain_.empty()) entry_.firstCluster = added;
            chain_.push_back(added);
        }
        const std::uint32_t within = position_ % clusterBytes;
        const std::uint32_t lba = volume_->firstSectorOf(chain_[index]) + within / kSectorSize;
        const std::uint32_t offset = within % kSectorSize;
        const std::size_t take = std::min<std::size_t>(kSectorSize - offset, count - done);
        if (take < kSectorSize) {
            const std::uint32_t sectorStart = position_ - offset;
            if (sectorStart < entry_.size) {
                if (!volume_->device().readSector(lba, sector.data())) {
                    status_ = Status::IoError;
                    return -1;
                }
            } else {
                sector.fill(0);  // fresh space: nothing of old data shows past the end
            }
        }
        if (data)
            std::memcpy(sector.data() + offset, data + done, take);
        else
            std::memset(sector.data() + offset, 0, take);
        if (!volume_->device().writeSector(lba, sector.data())) {
            status_ = Status::IoError;
            return -1;
        }
        done += take;
        position_ += static_cast<std::uint32_t>(take);
        entry_.size = std::max(entry_.size, position_);
        modified_ = true;
    }
    const Status full = status_;
    // Keep the FAT and the entry in step with the data after every call, so a
    // medium taken out between calls still holds a consistent file.
    if (volume_->flushFat() != Status::Ok || !storeEntry()) {
        status_ = Status::IoError;
        return -1;
    }
    status_ = full;
    return static_cast<long>(done);
}

bool Fat12File::storeEntry() {
    if (modified_) {
        const DosStamp now = dosStampNow();
        entry_.time = now.time;
        entry_.date = now.date;
        entry_.attributes |= kAttrArchive;
    }
    return volume_->writeEntry(where_, entry_) == Status::Ok;
}

bool Fat12File::truncate(std::uint32_t length) {
    if (!open_ || mode_ == OpenMode::Read) {
        status_ = Status::AccessDenied;
        return false;
    }
    if (length > entry_.size) {
        const std::uint32_t back = position_;
        position_ = entry_.size;
        const long put = writeAt(nullptr, length - entry_.size);
        position_ = back;
        return put >= 0 && entry_.size == length;
    }
    if (length == entry_.size) return true;
    const std::uint32_t clusterBytes = volume_->parameters().clusterBytes();
    const std::size_t keep = (static_cast<std::size_t>(length) + clusterBytes - 1) / clusterBytes;
    if (keep < chain_.size()) {
        // The tail goes first: its own links still lead to the end of the chain.
        if (volume_->freeChain(chain_[keep]) != Status::Ok) {
            status_ = Status::IoError;
            return false;
        }
        if (keep == 0) entry_.firstCluster = 0;
        else volume_->fat_.set(chain_[keep - 1], kEndOfChain);
        chain_.resize(keep);
    }
    entry_.size = length;
    modified_ = true;
    if (volume_->flushFat() != Status::Ok || !storeEntry()) {
        status_ = Status::IoError;
        return false;
    }
    status_ = Status::Ok;
    return true;
}

long Fat12File::seek(long offset, Origin origin) {
    if (!open_) {
        status_ = Status::AccessDenied;
        return -1;
    }
    long long base = 0;
    if (origin == FromCurrent) base = position_;
    if (origin == FromEnd) base = entry_.size;
    const long long target = base + offset;
    if (target < 0 || target > std::numeric_limits<std::uint32_t>::max() ||
        target > std::numeric_limits<long>::max()) {
        status_ = Status::AccessDenied;
        return -1;
    }
    position_ = static_cast<std::uint32_t>(target);
    return static_cast<long>(target);
}

bool Fat12File::close() {
    if (!open_) return false;
    open_ = false;
    if (mode_ == OpenMode::Read || !modified_) return true;
    return volume_->flushFat() == Status::Ok && storeEntry() && volume_->device().flush();
}

}  // namespace platform::fat12
