#include "compress_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/wide_transfer.h"
#include "engine/zip_records.h"
#include "member_pool.h"
#include "platform/files.h"
#include "work_batch.h"

namespace engine {
namespace {

// A batch is a run of files one worker compresses in turn: many small files
// share one hand-over, a large one goes alone. The sizes the list builder saw
// shape the batches (a file of no known size counts as a small one), what a
// batch may hold bounds the memory.
constexpr std::size_t kBatchFiles = 32;
constexpr std::uint64_t kBatchBytes = 1u << 20;
constexpr std::uint64_t kUnknownSize = 64u << 10;
constexpr std::size_t kBatchesPerWorker = 2;
constexpr std::size_t kHeldLimit = 8u << 20;
constexpr std::size_t kChunkBytes = 256u << 10;
constexpr std::size_t kStepsPerChunk = 1024;

}  // namespace

struct CompressBatch {
    struct alignas(64) Slot {
        // The worker's.
        CompressFacts facts;
        CompressOutcome outcome;
        StepTail tail;
        // The main thread's.
        std::size_t position = 0;
    };
    explicit CompressBatch(std::size_t size) : sync(size, kHeldLimit), slots(size) {}
    WorkBatch sync;
    std::vector<Slot> slots;
};

namespace {

// One file's compression on a worker: COMPRESS's block handlers (the
// dialog's, wide_transfer.h) over a descriptor of the worker's own, with the
// stream kept in chunks.
class WorkerCompression {
public:
    WorkerCompression(CompressBatch& batch, std::size_t slot, OutputChunk& chunk, const MemberPool& pool)
        : batch_(batch), slot_(slot), chunk_(chunk), pool_(pool) {}

    void Run(const std::string& path, std::uint16_t level, bool followLinks, VelpackState* state) {
        CompressBatch::Slot& s = batch_.slots[slot_];
        // Links stored as links, special files and files of nothing are the main thread's to judge.
        struct stat st {};
        const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
        const int fd = state ? ::open(path.c_str(), flags) : -1;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            s.facts = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtime),
                       static_cast<std::int64_t>(st.st_atime)};
        }
        batch_.sync.FactsKnown(slot_);
        if (s.facts.taken && !Dropped()) {
            fd_ = fd;
            const auto size = static_cast<std::uint64_t>(s.facts.size);
            // The size only paces the gauge; from 4 GiB on the handler paces it.
            if (size >= kMarker32) wide_.Begin(WideTransfer::kNoBound, WideTransfer::kNoBound, false, size, true);
            VelpackStream stream{};
            stream.context = this;
            stream.read = &ReadInput;
            stream.write = &WriteOutput;
            stream.progress = &Progress;
            CompressOutcome& o = s.outcome;
            o.compressed = COMPRESSWITH(state, &stream, &o.crc, &o.packed, static_cast<std::int32_t>(Field32(size)),
                                        &o.attributes, level) == 1;
            o.read = read_;
        }
        if (fd >= 0) ::close(fd);
        batch_.sync.HandLast(slot_, chunk_, s.tail, dropped_);
        batch_.sync.Finish(slot_);
    }

private:
    bool Dropped() {
        if (!dropped_ && (pool_.Stopping() || !batch_.sync.Wanted(slot_))) dropped_ = true;
        return dropped_;
    }
    void PublishChunk() { batch_.sync.Hand(slot_, chunk_, dropped_); }
    // A read that delivers nothing ends the input, as the dialog's does for a
    // cancel: the stream still comes to its end.
    static std::int32_t ReadInput(void* self, std::uint8_t* buffer, std::int32_t count) {
        auto& w = *static_cast<WorkerCompression*>(self);
        if (w.Dropped() || count <= 0) return -1;
        w.chunk_.Read();
        std::int32_t done = 0;
        while (done < count) {
            const ssize_t got = ::read(w.fd_, buffer + done, static_cast<std::size_t>(count - done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::int32_t>(got);
        }
        w.read_ += static_cast<std::uint64_t>(done);
        if (w.wide_.Active()) w.wide_.Read(done);
        return done > 0 ? done : -1;
    }
    static void WriteOutput(void* self, const std::uint8_t* data, std::int32_t count) {
        auto& w = *static_cast<WorkerCompression*>(self);
        if (!w.Dropped() && count > 0) w.chunk_.Write(data, static_cast<std::size_t>(count));
    }
    static void Progress(void* self, std::uint32_t percent) {
        auto& w = *static_cast<WorkerCompression*>(self);
        w.chunk_.Report(w.wide_.OwnsProgress() ? w.wide_.Percent() : static_cast<std::uint16_t>(percent));
        if (w.chunk_.data.size() >= kChunkBytes || w.chunk_.steps.size() >= kStepsPerChunk) w.PublishChunk();
    }

    CompressBatch& batch_;
    std::size_t slot_;
    OutputChunk& chunk_;
    const MemberPool& pool_;
    int fd_ = -1;
    std::uint64_t read_ = 0;
    WideTransfer wide_;
    bool dropped_ = false;
};

}  // namespace

const CompressFacts& AheadCompression::Facts() {
    batch_->sync.WaitFacts(slot_);
    return batch_->slots[slot_].facts;
}

bool AheadCompression::Read(HFILE source, TFileInfo& info) {
    const CompressFacts& facts = Facts();
    const auto id = platform::HostIdentityOf(source);
    const bool same = facts.taken && id && id->device == facts.device && id->inode == facts.inode &&
                      info.Size == facts.size && static_cast<std::int64_t>(info.Modified) == facts.modified;
    if (same) info.Accessed = static_cast<std::time_t>(facts.accessed);
    return same;
}

CompressOutcome AheadCompression::Drain(CompressSink& sink) {
    OutputChunk chunk;
    auto stopped = [&] {
        batch_->sync.Skip(slot_);
        CompressOutcome outcome;
        outcome.stopped = true;
        return outcome;
    };
    auto cancelled = [&] { return sink.Stopped(); };
    // The library goes on past a write that fell short, as through the dialog.
    auto write = [&](const std::uint8_t* data, std::size_t count) {
        sink.Write(data, count);
        return true;
    };
    auto report = [&](std::uint16_t percent) { sink.Progress(percent); };
    while (batch_->sync.Next(slot_, chunk))
        if (chunk.Replay(cancelled, write, report) != OutputChunk::End::Done) return stopped();
    const CompressBatch::Slot& s = batch_->slots[slot_];
    if (s.tail.Replay(cancelled, write, report) != OutputChunk::End::Done) return stopped();
    drained_ = true;
    return s.outcome;
}

void AheadCompression::Skip() {
    if (!drained_) batch_->sync.Skip(slot_);
}

CompressAhead::CompressAhead(const FileList& files, std::uint16_t level, bool followLinks, unsigned workers,
                             std::function<bool(std::size_t)> takes)
    : files_(files),
      level_(level),
      followLinks_(followLinks),
      takes_(std::move(takes)),
      pool_(std::make_unique<MemberPool>(workers)) {}

CompressAhead::~CompressAhead() {
    Stop();
    pool_.reset();  // joins the workers before the batches go
}

void CompressAhead::Stop() {
    pool_->Stop();
    queue_.Abandon();
}

void CompressAhead::HandOut(std::size_t position) {
    looked_ = std::max(looked_, position);
    const std::size_t limit = kBatchesPerWorker * pool_->Workers();
    while (queue_.InFlight() < limit && looked_ < files_.size()) {
        std::vector<std::size_t> items;
        std::uint64_t bytes = 0;
        for (; looked_ < files_.size() && items.size() < kBatchFiles && bytes < kBatchBytes; ++looked_) {
            if (!takes_(looked_)) continue;
            items.push_back(looked_);
            const std::int64_t seen = files_[looked_].SizeSeen;
            bytes += seen >= 0 ? static_cast<std::uint64_t>(seen) : kUnknownSize;
        }
        if (items.empty()) break;
        auto batch = std::make_shared<CompressBatch>(items.size());
        std::vector<std::string> paths;
        paths.reserve(items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            batch->slots[k].position = items[k];
            paths.push_back(files_[items[k]].Path);
        }
        queue_.Add(batch);
        const MemberPool& pool = *pool_;
        pool_->Submit([batch, paths = std::move(paths), level = level_, follow = followLinks_,
                       &pool](WorkerCodecs& codecs) {
            OutputChunk chunk;
            for (std::size_t k = 0; k < batch->slots.size(); ++k) {
                if (!batch->sync.Wanted(k) || pool.Stopping() || !batch->sync.Begin(k)) {
                    batch->sync.Finish(k);
                    continue;
                }
                WorkerCompression(*batch, k, chunk, pool).Run(paths[k], level, follow, codecs.Pack());
            }
            batch->sync.Complete();
        });
    }
}

AheadCompression* CompressAhead::Take(std::size_t position) {
    queue_.MoveTo(position);
    HandOut(position);
    return queue_.Take(position);
}

void CompressHostFilesAhead(std::optional<CompressAhead>& ahead, const FileList& files, std::uint16_t level,
                            bool followLinks, unsigned threads) {
    if (threads <= 1 || files.size() <= 1) return;
    ahead.emplace(files, level, followLinks, threads,
                  [&files](std::size_t k) { return files[k].Object == 0 && platform::IsHostPath(files[k].Path); });
}

}  // namespace engine
