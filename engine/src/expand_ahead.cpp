#include "expand_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "engine/aes_format.h"
#include "engine/byte_order.h"
#include "engine/codec_bridge.h"
#include "engine/password_check.h"
#include "engine/traditional_cipher.h"
#include "engine/wide_transfer.h"
#include "archive_reads.h"
#include "member_pool.h"
#include "work_batch.h"

namespace engine {
namespace {

// A batch is a run of entries one worker expands in turn: many small entries
// share one hand-over, a large one goes alone.
constexpr std::size_t kBatchEntries = 256;
constexpr std::uint64_t kBatchBytes = 1u << 20;
// Batches in flight per worker, the output they may come to (by their
// entries' sizes) and the output one batch may hold before the main thread
// takes it: the memory stays bounded whatever the archive holds, and a large
// entry streams through in blocks. Beyond eight workers the main thread's
// writing of the files sets the pace, and more output ahead only held memory.
constexpr std::size_t kBatchesPerWorker = 2;
constexpr std::uint64_t kAheadBytesPerWorker = 4u << 20;
constexpr std::uint64_t kMostAheadBytes = 32u << 20;
constexpr std::size_t kHeldLimit = 8u << 20;
constexpr std::size_t kChunkBytes = 256u << 10;
constexpr std::size_t kStepsPerChunk = 1024;
// Room a chunk is given at once: what the entry still has to write, at most a
// chunk and the blocks the library may write before its next report. Grown by
// doubling instead, chunks held up to twice what they carried.
constexpr std::size_t kChunkRoom = kChunkBytes + (64u << 10);

}  // namespace

struct ExpandBatch {
    struct alignas(64) Slot {
        // The worker's.
        AheadFacts facts;
        AheadResult result;
        StepTail tail;  // after every published chunk
        // The main thread's.
        std::size_t position = 0;
        const TZipEntry* entry = nullptr;  // the catalogue's: nothing changes it while a list is expanded
        std::string password;
    };
    ExpandBatch(std::size_t size, std::uint64_t output, bool testOnly)
        : sync(size, kHeldLimit), slots(size), output(output), testOnly(testOnly) {}
    WorkBatch sync;
    std::vector<Slot> slots;
    std::uint64_t output;  // what its entries expand to, as far as the window counts it
    bool testOnly;
};

namespace {

// One entry's expansion on a worker: the block handlers of Expand (the
// dialog's, wide_transfer.h) with the output kept in chunks.
class WorkerExpansion {
public:
    // `chunk` is the worker's, empty, reused from entry to entry.
    WorkerExpansion(ExpandBatch& batch, std::size_t slot, ArchiveReads& reads, OutputChunk& chunk,
                    const MemberPool& pool);
    void Run(VelunpackState* state);

private:
    static std::int32_t Read(void* self, std::uint8_t* buffer, std::int32_t count);
    static std::int32_t Write(void* self, const std::uint8_t* data, std::int32_t count);
    static void Progress(void* self, std::uint32_t percent);
    bool Dropped() {
        if (!dropped_ && (pool_.Stopping() || !batch_.sync.Wanted(slot_))) dropped_ = true;
        return dropped_;
    }
    void PublishChunk();

    ExpandBatch& batch_;
    std::size_t slot_;
    ArchiveReads& reads_;
    const MemberPool& pool_;
    std::uint64_t at_ = 0;
    std::uint64_t unwritten_ = 0;  // by the central header; a guess only, for the chunk's room
    WideTransfer wide_;
    OutputChunk& chunk_;
    bool discard_ = false;
    bool dropped_ = false;
};

WorkerExpansion::WorkerExpansion(ExpandBatch& batch, std::size_t slot, ArchiveReads& reads, OutputChunk& chunk,
                                 const MemberPool& pool)
    : batch_(batch), slot_(slot), reads_(reads), pool_(pool), chunk_(chunk) {}

void WorkerExpansion::Run(VelunpackState* state) {
    ExpandBatch::Slot& s = batch_.slots[slot_];
    const CentralHeader& c = s.entry->Central;
    AheadFacts& facts = s.facts;
    if (const auto dataAt = DataStart(reads_, c.localHeaderOffset)) {
        facts.headerFound = true;
        facts.dataAt = *dataAt;
    }
    if (facts.headerFound && s.entry->Encrypted()) {
        std::uint8_t header[kEncryptionHeaderSize];
        if (reads_.Read(facts.dataAt, header, kEncryptionHeaderSize) == static_cast<long>(kEncryptionHeaderSize))
            facts.passwordOpens = PasswordOpensHeader(header, c, s.password);
    }
    batch_.sync.FactsKnown(slot_);
    if (!facts.headerFound || !facts.passwordOpens || !state || Dropped()) return batch_.sync.Finish(slot_);

    // Sizes from 4 GiB on go to the library as -1, and the handlers bound the call.
    const bool wideIn = c.compressedSize >= kMarker32;
    const bool wideOut = c.uncompressedSize >= kMarker32;
    if (wideIn || wideOut)
        wide_.Begin(wideIn ? c.compressedSize : WideTransfer::kNoBound, wideOut ? c.uncompressedSize : WideTransfer::kNoBound,
                    wideOut && batch_.testOnly, wideOut ? c.uncompressedSize : 0, false);
    discard_ = batch_.testOnly;
    at_ = facts.dataAt;
    unwritten_ = c.uncompressedSize;
    VelunpackStream stream{};
    stream.context = this;
    stream.read = &Read;
    // A test has no output; one of 4 GiB or more is still counted (wide_transfer.h).
    if (!batch_.testOnly || wideOut) stream.write = &Write;
    stream.progress = &Progress;
    std::uint32_t crc = 0;
    auto field = [](std::uint64_t size) { return static_cast<std::int32_t>(Field32(size)); };
    const std::int16_t result = EXTRACTWITH(state, &stream, field(c.compressedSize), field(c.uncompressedSize), &crc,
                                            c.method, c.flags, s.password.c_str());
    s.result.expanded = ConcludeExpansion(result, c.uncompressedSize, wide_, crc, s.result.decode);
    batch_.sync.HandLast(slot_, chunk_, s.tail, dropped_);
    s.result.crc = crc;
    batch_.sync.Finish(slot_);
}

std::int32_t WorkerExpansion::Read(void* self, std::uint8_t* buffer, std::int32_t count) {
    auto& w = *static_cast<WorkerExpansion*>(self);
    if (w.Dropped()) return -1;
    w.chunk_.Read();
    const long want = w.wide_.Active() ? w.wide_.ReadRoom(count) : count;
    if (want <= 0) return 0;
    errno = 0;
    const long got = w.reads_.Read(w.at_, buffer, static_cast<std::size_t>(want));
    const int error = errno;
    if (w.wide_.Active()) w.wide_.Read(got);
    if (got > 0) w.at_ += static_cast<std::uint64_t>(got);
    // The library asks for no more than the entry still has: anything less is missing data.
    TransferFaults& faults = w.batch_.slots[w.slot_].result.faults;
    if (got < want && !faults.readShort) {
        faults.readShort = true;
        faults.readError = got < 0 ? (error ? error : EIO) : 0;
    }
    return static_cast<std::int32_t>(got < 0 ? -1 : got);
}

std::int32_t WorkerExpansion::Write(void* self, const std::uint8_t* data, std::int32_t count) {
    auto& w = *static_cast<WorkerExpansion*>(self);
    if (w.Dropped()) return 0;
    const long want = w.wide_.Active() ? w.wide_.WriteRoom(count) : count;
    if (want <= 0) return 0;
    if (!w.discard_) {
        const auto bytes = static_cast<std::size_t>(want);
        if (w.chunk_.data.capacity() == 0)
            w.chunk_.data.reserve(std::max<std::size_t>(bytes, std::min<std::uint64_t>(w.unwritten_, kChunkRoom)));
        w.chunk_.Write(data, bytes);
        w.unwritten_ -= std::min<std::uint64_t>(w.unwritten_, bytes);
    }
    if (w.wide_.Active()) w.wide_.Written(data, want);
    return static_cast<std::int32_t>(want);
}

void WorkerExpansion::Progress(void* self, std::uint32_t percent) {
    auto& w = *static_cast<WorkerExpansion*>(self);
    w.chunk_.Report(w.wide_.OwnsProgress() ? w.wide_.Percent() : static_cast<std::uint16_t>(percent));
    if (w.chunk_.data.size() >= kChunkBytes || w.chunk_.steps.size() >= kStepsPerChunk) w.PublishChunk();
}

void WorkerExpansion::PublishChunk() { batch_.sync.Hand(slot_, chunk_, dropped_); }

}  // namespace

const std::string& AheadMember::Password() const { return batch_->slots[slot_].password; }

void AheadMember::Skip() {
    if (!drained_) batch_->sync.Skip(slot_);
}

const AheadFacts& AheadMember::Facts() {
    batch_->sync.WaitFacts(slot_);
    return batch_->slots[slot_].facts;
}

AheadResult AheadMember::Drain(AheadSink& sink) {
    OutputChunk chunk;
    // A write that falls short stops the library there, as a cancel does:
    // nothing more is written or reported.
    auto cancelled = [&] { return sink.Stopped(); };
    auto write = [&](const std::uint8_t* data, std::size_t count) { return sink.Write(data, count); };
    auto report = [&](std::uint16_t percent) { sink.Progress(percent); };
    auto stop = [&](OutputChunk::End end) {
        batch_->sync.Skip(slot_);
        AheadResult stopped;
        stopped.stopped = end == OutputChunk::End::Cancelled;
        return stopped;
    };
    while (batch_->sync.Next(slot_, chunk))
        if (const auto end = chunk.Replay(cancelled, write, report); end != OutputChunk::End::Done) return stop(end);
    const ExpandBatch::Slot& s = batch_->slots[slot_];
    if (const auto end = s.tail.Replay(cancelled, write, report); end != OutputChunk::End::Done)
        return stop(end);
    drained_ = true;
    return s.result;
}

ExpandAhead::ExpandAhead(const TZipFile& zip, const ExtractWorkList& list, bool testOnly, unsigned workers,
                         const std::optional<platform::HostFileId>& archive)
    : zip_(zip), list_(list), testOnly_(testOnly) {
    fd_ = OpenArchiveAgain(zip.ArchiveName, archive, archiveLength_);
    if (fd_ >= 0) pool_ = std::make_unique<MemberPool>(workers);
}

ExpandAhead::~ExpandAhead() {
    Stop();
    pool_.reset();  // joins the workers before the batches and the descriptor go
    if (fd_ >= 0) ::close(fd_);
}

void ExpandAhead::Stop() {
    if (pool_) pool_->Stop();
    queue_.Abandon();
}

bool ExpandAhead::Eligible(const TZipEntry& entry, const std::string& password) const {
    const CentralHeader& c = entry.Central;
    if (entry.IsVolumeLabel() || UsesStrongEncryption(entry) || AesFieldOf(entry) || !CanExpandMethod(c.method))
        return false;
    // Folders and entries without a title go past the expansion.
    const std::string_view name = entry.DisplayName();
    if (name.empty() || name.back() == '\\' || (c.uncompressedSize == 0 && (c.externalAttributes & 0x10))) return false;
    // An encrypted entry needs the password it will be expanded with.
    return !entry.Encrypted() || (!password.empty() && c.compressedSize >= kEncryptionHeaderSize);
}

void ExpandAhead::HandOut(std::size_t position, const std::string& password) {
    looked_ = std::max(looked_, position);
    const std::size_t limit = kBatchesPerWorker * pool_->Workers();
    const std::uint64_t aheadLimit = std::min(kMostAheadBytes, kAheadBytesPerWorker * pool_->Workers());
    std::uint64_t ahead = 0;
    for (const auto& batch : queue_.Batches()) ahead += batch->output;
    while (queue_.InFlight() < limit && looked_ < list_.size() && (queue_.InFlight() == 0 || ahead < aheadLimit)) {
        std::vector<std::size_t> items;
        std::uint64_t bytes = 0, output = 0;
        for (; looked_ < list_.size() && items.size() < kBatchEntries && bytes < kBatchBytes; ++looked_) {
            const std::size_t index = list_[looked_].Index;
            if (!zip_.Catalogue.Valid(index) || !Eligible(zip_.Catalogue[index], password)) continue;
            items.push_back(looked_);
            const CentralHeader& c = zip_.Catalogue[index].Central;
            bytes += c.compressedSize + kLocalHeaderSize;
            // A test holds no output; an entry larger than a batch may hold streams.
            if (!testOnly_) output += std::min<std::uint64_t>(c.uncompressedSize, kHeldLimit);
        }
        if (items.empty()) break;
        ahead += output;
        auto batch = std::make_shared<ExpandBatch>(items.size(), output, testOnly_);
        for (std::size_t k = 0; k < items.size(); ++k) {
            ExpandBatch::Slot& slot = batch->slots[k];
            slot.position = items[k];
            slot.entry = &zip_.Catalogue[list_[items[k]].Index];
            if (slot.entry->Encrypted()) slot.password = password;
        }
        queue_.Add(batch);
        const int fd = fd_;
        const std::uint64_t length = archiveLength_;
        const MemberPool& pool = *pool_;
        pool_->Submit([batch, fd, length, &pool](WorkerCodecs& codecs) {
            ArchiveReads reads(fd, length);
            OutputChunk chunk;
            for (std::size_t k = 0; k < batch->slots.size(); ++k) {
                if (!batch->sync.Wanted(k) || pool.Stopping() || !batch->sync.Begin(k)) {
                    batch->sync.Finish(k);
                    continue;
                }
                WorkerExpansion(*batch, k, reads, chunk, pool).Run(codecs.Unpack());
            }
            batch->sync.Complete();
        });
    }
}

AheadMember* ExpandAhead::Take(std::size_t position, const std::string& password) {
    if (!pool_) return nullptr;
    queue_.MoveTo(position);
    HandOut(position, password);
    AheadMember* member = queue_.Take(position);
    // An encrypted entry handed out with a password no longer the one in use is expanded anew.
    if (member && !member->Password().empty() && member->Password() != password) {
        queue_.Drop();
        return nullptr;
    }
    return member;
}

}  // namespace engine
