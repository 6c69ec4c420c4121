#include "recompress_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive_reads.h"
#include "compress_ahead.h"
#include "engine/aes_format.h"
#include "engine/codec_bridge.h"
#include "expand_ahead.h"
#include "member_pool.h"
#include "work_batch.h"

namespace engine {
namespace {

// Entries are recompressed one worker each, a few at a time: they are of
// some size, and each holds its data twice until the main thread takes it.
constexpr std::size_t kBatchEntries = 8;
constexpr std::uint64_t kBatchBytes = 4u << 20;
constexpr std::size_t kBatchesPerWorker = 2;
constexpr std::size_t kHeldLimit = 2 * RecompressAhead::kLargestEntry;
// The parts of an entry's output.
constexpr std::uint8_t kExpandedPart = 0;
constexpr std::uint8_t kStreamPart = 1;

}  // namespace

struct RecompressBatch {
    struct Slot {
        RecompressExpansion expansion;  // the worker's
        CompressOutcome stream;         // the worker's
        std::size_t position = 0;
        const TZipEntry* entry = nullptr;  // the catalogue's, which stays as it is until the rewrite is done
    };
    explicit RecompressBatch(std::size_t size) : sync(size, kHeldLimit), slots(size) {}
    WorkBatch sync;
    std::vector<Slot> slots;
};

namespace {

// One entry on a worker: expanded into memory as Expand would have expanded
// it, then, when it came out sound, compressed from there as Deflate would have.
class WorkerRecompression {
public:
    WorkerRecompression(RecompressBatch& batch, std::size_t slot, ArchiveReads& reads, const MemberPool& pool)
        : batch_(batch), slot_(slot), reads_(reads), pool_(pool) {}

    void Run(WorkerCodecs& codecs, const std::string& password, std::uint16_t level) {
        RecompressBatch::Slot& s = batch_.slots[slot_];
        const TZipEntry& entry = *s.entry;
        const CentralHeader& c = entry.Central;
        const auto dataAt = DataStart(reads_, c.localHeaderOffset);
        VelunpackState* unpack = codecs.Unpack();
        VelpackState* pack = codecs.Pack();
        if (dataAt && unpack && pack && Wanted()) {
            at_ = *dataAt;
            s.expansion.done = true;
            Expand(unpack, c, password);
            // Only what came out sound is compressed, as Recompress only then deflates.
            if (s.expansion.expanded && Wanted() && (!StoresCrc(entry) || s.expansion.crc == c.crc32) &&
                expanded_.data.size() == c.uncompressedSize)
                Compress(pack, level);
            Publish(kExpandedPart, expanded_);
            Publish(kStreamPart, stream_);
        }
        batch_.sync.Finish(slot_);
    }

private:
    bool Wanted() const { return !pool_.Stopping() && batch_.sync.Wanted(slot_); }
    void Publish(std::uint8_t part, OutputChunk& chunk) {
        chunk.part = part;
        if (Wanted()) batch_.sync.Publish(slot_, std::move(chunk));
    }

    void Expand(VelunpackState* state, const CentralHeader& c, const std::string& password) {
        RecompressExpansion& e = batch_.slots[slot_].expansion;
        expanded_.data.reserve(static_cast<std::size_t>(c.uncompressedSize));
        VelunpackStream stream{};
        stream.context = this;
        stream.read = [](void* self, std::uint8_t* buffer, std::int32_t count) -> std::int32_t {
            auto& w = *static_cast<WorkerRecompression*>(self);
            if (!w.Wanted()) return -1;
            w.expanded_.Read();
            errno = 0;
            const long got = w.reads_.Read(w.at_, buffer, static_cast<std::size_t>(std::max(count, 0)));
            const int error = errno;
            if (got > 0) w.at_ += static_cast<std::uint64_t>(got);
            TransferFaults& faults = w.batch_.slots[w.slot_].expansion.faults;
            if (got < count && !faults.readShort) {
                faults.readShort = true;
                faults.readError = got < 0 ? (error ? error : EIO) : 0;
            }
            return static_cast<std::int32_t>(got < 0 ? -1 : got);
        };
        stream.write = [](void* self, const std::uint8_t* data, std::int32_t count) -> std::int32_t {
            static_cast<WorkerRecompression*>(self)->expanded_.Write(data, static_cast<std::size_t>(std::max(count, 0)));
            return count;
        };
        stream.progress = [](void* self, std::uint32_t percent) {
            static_cast<WorkerRecompression*>(self)->expanded_.Report(static_cast<std::uint16_t>(percent));
        };
        auto field = [](std::uint64_t size) { return static_cast<std::int32_t>(Field32(size)); };
        const std::int16_t result = EXTRACTWITH(state, &stream, field(c.compressedSize), field(c.uncompressedSize),
                                                &e.crc, c.method, c.flags, password.c_str());
        const WideTransfer narrow;  // no entry of 4 GiB comes here
        e.expanded = ConcludeExpansion(result, c.uncompressedSize, narrow, e.crc, e.decode);
    }

    void Compress(VelpackState* state, std::uint16_t level) {
        CompressOutcome& r = batch_.slots[slot_].stream;
        read_ = 0;
        VelpackStream stream{};
        stream.context = this;
        stream.read = [](void* self, std::uint8_t* buffer, std::int32_t count) -> std::int32_t {
            auto& w = *static_cast<WorkerRecompression*>(self);
            if (!w.Wanted() || count <= 0) return -1;
            w.stream_.Read();
            const std::vector<std::uint8_t>& data = w.expanded_.data;
            const std::size_t n = std::min(static_cast<std::size_t>(count), data.size() - w.read_);
            if (n) std::memcpy(buffer, data.data() + w.read_, n);
            w.read_ += n;
            return n ? static_cast<std::int32_t>(n) : -1;
        };
        stream.write = [](void* self, const std::uint8_t* data, std::int32_t count) {
            static_cast<WorkerRecompression*>(self)->stream_.Write(data, static_cast<std::size_t>(std::max(count, 0)));
        };
        stream.progress = [](void* self, std::uint32_t percent) {
            static_cast<WorkerRecompression*>(self)->stream_.Report(static_cast<std::uint16_t>(percent));
        };
        r.compressed = COMPRESSWITH(state, &stream, &r.crc, &r.packed,
                                    static_cast<std::int32_t>(expanded_.data.size()), &r.attributes, level) == 1;
        r.read = read_;
    }

    RecompressBatch& batch_;
    std::size_t slot_;
    ArchiveReads& reads_;
    const MemberPool& pool_;
    std::uint64_t at_ = 0;
    std::size_t read_ = 0;
    OutputChunk expanded_;
    OutputChunk stream_;
};

}  // namespace

RecompressExpansion AheadRecompression::TakeExpansion(
    const std::function<bool()>& cancelled, const std::function<bool(const std::uint8_t*, std::size_t)>& write,
    const std::function<bool(std::uint16_t)>& progress) {
    OutputChunk chunk;
    // The expanded part comes first; an entry the worker could not read has none.
    if (!batch_->sync.Next(slot_, chunk)) return batch_->slots[slot_].expansion;
    // A write that falls short stops the library there, as a cancel does.
    const auto end = chunk.Replay(cancelled, write, progress);
    if (end == OutputChunk::End::Cancelled) {
        RecompressExpansion stopped;
        stopped.stopped = true;
        return stopped;
    }
    if (end == OutputChunk::End::Refused) {
        RecompressExpansion failed = batch_->slots[slot_].expansion;
        failed.faults.writeShort = true;
        return failed;
    }
    return batch_->slots[slot_].expansion;
}

CompressOutcome AheadRecompression::TakeStream(CompressSink& sink) {
    OutputChunk chunk;
    CompressOutcome stopped;
    stopped.stopped = true;
    while (batch_->sync.Next(slot_, chunk)) {
        if (chunk.part != kStreamPart) continue;
        // The library goes on past a write that fell short, as through the dialog.
        const auto end = chunk.Replay([&] { return sink.Stopped(); },
                                      [&](const std::uint8_t* data, std::size_t count) {
                                          sink.Write(data, count);
                                          return true;
                                      },
                                      [&](std::uint16_t percent) { return sink.Progress(percent); });
        if (end != OutputChunk::End::Done) return stopped;
    }
    drained_ = true;
    return batch_->slots[slot_].stream;
}

void AheadRecompression::Skip() {
    if (!drained_) batch_->sync.Skip(slot_);
}

RecompressAhead::RecompressAhead(const Catalogue& catalogue, const std::string& archiveName, HFILE archive,
                                 const std::string& oldPassword, std::uint16_t level, unsigned workers,
                                 std::function<bool(std::size_t)> takes)
    : catalogue_(catalogue), oldPassword_(oldPassword), level_(level), takes_(std::move(takes)) {
    fd_ = OpenArchiveAgain(archiveName, platform::HostIdentityOf(archive), length_);
    if (fd_ >= 0) pool_ = std::make_unique<MemberPool>(workers);
}

RecompressAhead::~RecompressAhead() {
    Stop();
    pool_.reset();  // joins the workers before the batches and the descriptor go
    if (fd_ >= 0) ::close(fd_);
}

void RecompressAhead::Stop() {
    if (pool_) pool_->Stop();
    queue_.Abandon();
}

void RecompressAhead::HandOut(std::size_t index) {
    looked_ = std::max(looked_, index);
    const std::size_t limit = kBatchesPerWorker * pool_->Workers();
    while (queue_.InFlight() < limit && looked_ < catalogue_.Count()) {
        std::vector<std::size_t> items;
        std::uint64_t bytes = 0;
        for (; looked_ < catalogue_.Count() && items.size() < kBatchEntries && bytes < kBatchBytes; ++looked_) {
            if (!takes_(looked_)) continue;
            items.push_back(looked_);
            bytes += catalogue_[looked_].Central.uncompressedSize;
        }
        if (items.empty()) break;
        auto batch = std::make_shared<RecompressBatch>(items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            batch->slots[k].position = items[k];
            batch->slots[k].entry = &catalogue_[items[k]];
        }
        queue_.Add(batch);
        const int fd = fd_;
        const std::uint64_t length = length_;
        const MemberPool& pool = *pool_;
        pool_->Submit([batch, fd, length, &pool, password = oldPassword_, level = level_](WorkerCodecs& codecs) {
            ArchiveReads reads(fd, length);
            for (std::size_t k = 0; k < batch->slots.size(); ++k) {
                if (!batch->sync.Wanted(k) || pool.Stopping() || !batch->sync.Begin(k)) {
                    batch->sync.Finish(k);
                    continue;
                }
                WorkerRecompression(*batch, k, reads, pool).Run(codecs, password, level);
            }
            batch->sync.Complete();
        });
    }
}

AheadRecompression* RecompressAhead::Take(std::size_t index) {
    if (!pool_) return nullptr;
    queue_.MoveTo(index);
    HandOut(index);
    return queue_.Take(index);
}

}  // namespace engine
