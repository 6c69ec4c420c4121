#include "platform/write_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

class WriteBufferedFile final : public FileBackend {
public:
    WriteBufferedFile(std::unique_ptr<FileBackend> inner, std::size_t capacity, bool writeBehind)
        : inner_(std::move(inner)), capacity_(std::max<std::size_t>(capacity, 1)), writeBehind_(writeBehind) {
        window_.reserve(capacity_);
    }
    ~WriteBufferedFile() override { Close(); }

    long Read(void* buffer, long count) override {
        if (!WriteOut()) return -1;
        long got = inner_->Read(buffer, count);
        if (got > 0 && position_ >= 0) position_ += got;
        return got;
    }

    long Write(const void* buffer, long count) override {
        if (failed_ || count < 0) return -1;
        if (count == 0) return 0;
        if (!KnowPosition()) return -1;
        if (window_.empty()) start_ = position_;
        std::size_t at = static_cast<std::size_t>(position_ - start_);
        if (at + static_cast<std::size_t>(count) > capacity_) {
            if (!WriteOut()) return -1;
            if (static_cast<std::size_t>(count) >= capacity_) {
                // Too big to gain from the window: straight through.
                long put = inner_->Write(buffer, count);
                if (put < 0) return -1;
                if (writeBehind_) inner_->StartWriteBack(position_, put);
                position_ += put;
                return put;
            }
            start_ = position_;
            at = 0;
        }
        if (at + static_cast<std::size_t>(count) > window_.size()) window_.resize(at + static_cast<std::size_t>(count));
        std::memcpy(window_.data() + at, buffer, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }

    long Seek(long offset, int origin) override {
        if (origin == FILE_END) {
            if (!WriteOut()) return -1;
            long pos = inner_->Seek(offset, FILE_END);
            position_ = pos;
            return pos;
        }
        if (!KnowPosition()) return -1;
        const long target = origin == FILE_CURRENT ? position_ + offset : offset;
        if (target < 0) return -1;
        if (target == position_) return position_;
        if (!window_.empty() && target >= start_ && target <= start_ + static_cast<long>(window_.size())) {
            position_ = target;
            return position_;
        }
        if (!WriteOut()) return -1;
        long pos = inner_->Seek(target, FILE_BEGIN);
        position_ = pos;
        return pos;
    }

    long Size() override {
        long size = inner_->Size();
        if (size < 0) return -1;
        if (!window_.empty()) size = std::max(size, start_ + static_cast<long>(window_.size()));
        return size;
    }

    bool Sync() override { return WriteOut() && inner_->Sync(); }

    bool Truncate(long length) override { return WriteOut() && inner_->Truncate(length); }

    long CopyFrom(FileBackend& source, long count) override {
        // The bytes in the window go first, so the file is in order.
        if (!WriteOut() || !KnowPosition()) return -1;
        const long moved = inner_->CopyFrom(source, count);
        if (moved <= 0) return moved;
        if (writeBehind_) inner_->StartWriteBack(position_, moved);
        position_ += moved;
        return moved;
    }

    // Whoever works on the descriptor itself finds every byte written so far there.
    int HostDescriptor() override { return WriteOut() ? inner_->HostDescriptor() : -1; }

    bool Close() override {
        if (closed_) return !failed_;
        bool ok = WriteOut();
        closed_ = true;
        ok = inner_->Close() && ok;
        return ok && !failed_;
    }

private:
    // The position is -1 only until the inner file has been asked once.
    bool KnowPosition() {
        if (position_ < 0) position_ = inner_->Seek(0, FILE_CURRENT);
        return position_ >= 0;
    }

    // Puts the window into the file and leaves the file at the logical position.
    bool WriteOut() {
        if (failed_) return false;
        if (window_.empty()) return true;
        const long length = static_cast<long>(window_.size());
        const long put = inner_->Write(window_.data(), length);
        window_.clear();
        if (put != length) {
            failed_ = true;
            return false;
        }
        if (writeBehind_) inner_->StartWriteBack(start_, length);
        if (position_ != start_ + length && inner_->Seek(position_, FILE_BEGIN) != position_) {
            failed_ = true;
            return false;
        }
        return true;
    }

    std::unique_ptr<FileBackend> inner_;
    const std::size_t capacity_;
    const bool writeBehind_;
    std::vector<std::uint8_t> window_;
    long start_ = 0;       // file offset of window_[0]
    long position_ = -1;   // the logical position, buffered bytes included
    bool failed_ = false;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<FileBackend> MakeWriteBuffer(std::unique_ptr<FileBackend> inner, std::size_t capacity,
                                             bool writeBehind) {
    if (!inner) return nullptr;
    return std::make_unique<WriteBufferedFile>(std::move(inner), capacity, writeBehind);
}

}  // namespace platform
