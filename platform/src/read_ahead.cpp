#include "platform/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

class ReadAheadFile final : public FileBackend {
public:
    ReadAheadFile(std::unique_ptr<FileBackend> inner, std::size_t capacity)
        : inner_(std::move(inner)), capacity_(static_cast<long>(std::max<std::size_t>(capacity, 1))) {
        window_.resize(static_cast<std::size_t>(capacity_));
    }
    ~ReadAheadFile() override { Close(); }

    long Read(void* buffer, long count) override {
        if (count <= 0) return 0;
        if (!Known()) return inner_->Read(buffer, count);
        auto* out = static_cast<char*>(buffer);
        long total = 0;
        while (total < count) {
            if (position_ >= start_ && position_ < start_ + length_) {
                const long piece = std::min(count - total, start_ + length_ - position_);
                std::memcpy(out + total, window_.data() + (position_ - start_), static_cast<std::size_t>(piece));
                position_ += piece;
                total += piece;
                continue;
            }
            const long left = count - total;
            if (left >= capacity_) {
                // A large read would only pass through the window.
                if (!PlaceInner()) return total ? total : -1;
                const long got = inner_->Read(out + total, left);
                if (got > 0) {
                    position_ += got;
                    innerAt_ = position_;
                    total += got;
                }
                if (got < left) break;
                continue;
            }
            if (!Refill()) return total ? total : -1;
            if (length_ == 0) break;  // the end of the file
        }
        return total;
    }

    long Write(const void* buffer, long count) override {
        if (!Release()) return -1;
        const long put = inner_->Write(buffer, count);
        if (put > 0 && position_ >= 0) innerAt_ = position_ += put;
        return put;
    }

    long Seek(long offset, int origin) override {
        if (origin == FILE_END || !Known()) {
            if (!Release()) return -1;
            const long pos = inner_->Seek(offset, origin);
            if (pos >= 0) position_ = innerAt_ = pos;
            return pos;
        }
        const long target = origin == FILE_CURRENT ? position_ + offset : offset;
        if (target < 0) return -1;  // as a host file refuses it, the position stays
        position_ = target;
        return position_;
    }

    long Size() override { return inner_->Size(); }
    bool Sync() override { return inner_->Sync(); }
    bool Close() override {
        window_.clear();
        return inner_->Close();
    }
    bool Truncate(long length) override { return Release() && inner_->Truncate(length); }
    int HostDescriptor() override {
        // Whoever uses the descriptor finds its offset where the position is.
        Release();
        return inner_->HostDescriptor();
    }
    void StartWriteBack(long offset, long length) override { inner_->StartWriteBack(offset, length); }
    long CopyFrom(FileBackend& source, long count) override {
        if (!Release()) return -1;
        return inner_->CopyFrom(source, count);
    }

private:
    // The position is known once asked of the file; until then everything passes through.
    bool Known() {
        if (position_ < 0) {
            position_ = inner_->Seek(0, FILE_CURRENT);
            innerAt_ = position_;
        }
        return position_ >= 0;
    }
    bool PlaceInner() {
        if (innerAt_ == position_) return true;
        if (inner_->Seek(position_, FILE_BEGIN) != position_) return false;
        innerAt_ = position_;
        return true;
    }
    bool Refill() {
        length_ = 0;
        start_ = position_;
        if (!PlaceInner()) return false;
        const long got = inner_->Read(window_.data(), capacity_);
        if (got < 0) return false;
        length_ = got;
        innerAt_ = position_ + got;
        return true;
    }
    // Drops the window and leaves the file's own offset at the position.
    bool Release() {
        length_ = 0;
        if (position_ < 0) return true;
        return PlaceInner();
    }

    std::unique_ptr<FileBackend> inner_;
    const long capacity_;
    std::vector<char> window_;
    long start_ = 0;
    long length_ = 0;      // bytes in the window
    long position_ = -1;   // the position callers see; -1 until asked of the file
    long innerAt_ = -1;    // where the file's own offset is
};

}  // namespace

std::unique_ptr<FileBackend> MakeReadAhead(std::unique_ptr<FileBackend> inner, std::size_t capacity) {
    return std::make_unique<ReadAheadFile>(std::move(inner), capacity);
}

}  // namespace platform
