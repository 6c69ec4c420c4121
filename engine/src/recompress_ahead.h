// Recompressing on every core: the workers expand an archive's entries with
// the old password (EXTRACTWITH) and compress them again at the new level
// (COMPRESSWITH), in memory, ahead of the main thread; entries up to a size
// that memory bounds, the others are the main thread's. Handed back in
// catalogue order: the expanded data with the expansion's reports, faults and
// outcome, then the new stream with its reports, CRC and text flag. The main
// thread checks, writes and reports as with one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ahead_queue.h"
#include "compress_ahead.h"
#include "engine/zip_file.h"

namespace engine {

class MemberPool;
struct RecompressBatch;

// What the expansion of an entry gave, as Expand would have given it.
struct RecompressExpansion {
    bool done = false;  // the worker expanded the entry (else the main thread does)
    bool expanded = false;
    std::uint32_t crc = 0;
    TransferFaults faults;
    TZipFile::DecodeOutcome decode;
    bool stopped = false;  // cancelled while its reports were given
};

class AheadRecompression {
public:
    AheadRecompression(RecompressBatch& batch, std::size_t slot) : batch_(&batch), slot_(slot) {}
    // The expanded data to `write` in the library's writes (false: the output
    // failed, the expansion stops there), its reports between them to
    // `progress`, until `cancelled` before a read or a write; then the outcome.
    RecompressExpansion TakeExpansion(const std::function<bool()>& cancelled,
                                      const std::function<bool(const std::uint8_t*, std::size_t)>& write,
                                      const std::function<bool(std::uint16_t)>& progress);
    // Then the new stream, to `sink`, as COMPRESS would have given it.
    CompressOutcome TakeStream(CompressSink& sink);
    void Skip();

private:
    RecompressBatch* batch_;
    std::size_t slot_;
    bool drained_ = false;
};

class RecompressAhead {
public:
    // Workers for the entries of `catalogue` (in the file the descriptor of
    // `archive` reads, the main thread's) that `takes` accepts by index.
    RecompressAhead(const Catalogue& catalogue, const std::string& archiveName, HFILE archive,
                    const std::string& oldPassword, std::uint16_t level, unsigned workers,
                    std::function<bool(std::size_t)> takes);
    ~RecompressAhead();
    RecompressAhead(const RecompressAhead&) = delete;
    RecompressAhead& operator=(const RecompressAhead&) = delete;
    bool Ok() const { return fd_ >= 0; }

    AheadRecompression* Take(std::size_t index);
    void Stop();

    // The largest entry recompressed in memory.
    static constexpr std::uint64_t kLargestEntry = 16u << 20;

private:
    void HandOut(std::size_t index);

    const Catalogue& catalogue_;
    std::string oldPassword_;
    std::uint16_t level_;
    std::function<bool(std::size_t)> takes_;
    int fd_ = -1;
    std::uint64_t length_ = 0;
    std::unique_ptr<MemberPool> pool_;
    std::size_t looked_ = 0;
    AheadQueue<RecompressBatch, AheadRecompression> queue_;
};

}  // namespace engine
