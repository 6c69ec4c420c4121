// Adding on every core: the files of an add list are compressed ahead of the
// main thread by the pool's workers. A worker opens a listed file on its own,
// compresses it with COMPRESSWITH into blocks and hands back, in list order,
// the stream with the library's progress reports between its blocks, the
// CRC, the text flag and how much of the file it read. The main thread opens
// and describes every file as with one thread, takes a worker's stream only
// for the very file the worker read (same file, size and time), writes it
// where COMPRESS would have written it and reports as COMPRESS would have; a
// file it cannot match it compresses itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/file_info.h"
#include "engine/file_list.h"
#include "ahead_queue.h"
#include "engine/zip_file.h"

namespace engine {

class MemberPool;
struct CompressBatch;

// What a worker found when it opened a file.
struct CompressFacts {
    bool taken = false;  // a regular file of some data, opened and read by the worker
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // seconds
    std::int64_t accessed = 0;  // seconds, before the worker read it
};

struct CompressOutcome {
    bool compressed = false;  // COMPRESSWITH's result
    std::uint32_t crc = 0;
    std::uint32_t packed = 0;  // the stream's size in 32 bits, as COMPRESS gives it
    std::uint16_t attributes = 0;
    std::uint64_t read = 0;  // what the file gave
    bool stopped = false;    // the stream was not taken to the end: cancelled
};

// Where the main thread puts a file's stream.
class CompressSink {
public:
    virtual void Write(const std::uint8_t* data, std::size_t count) = 0;
    // False: cancelled, the rest is dropped.
    virtual bool Progress(std::uint16_t percent) = 0;
    // Cancelled: nothing more is written or reported.
    virtual bool Stopped() const = 0;

protected:
    ~CompressSink() = default;
};

// One file compressed ahead, taken in list order; valid while its batch is the CompressAhead's.
class AheadCompression {
public:
    AheadCompression(CompressBatch& batch, std::size_t slot) : batch_(&batch), slot_(slot) {}
    // Waits until the worker opened the file (or found it no file to take).
    const CompressFacts& Facts();
    // Whether the worker read the very file `source` (the main thread's) is, as
    // `info` describes it. If so, `info` takes the access time the file had
    // before the worker read it, which one thread would have seen and stored.
    bool Read(HFILE source, TFileInfo& info);
    // Hands the stream to `sink` in order, then the outcome.
    CompressOutcome Drain(CompressSink& sink);
    // Nothing more of it is wanted (unless it was drained): its worker moves on.
    void Skip();

private:
    CompressBatch* batch_;
    std::size_t slot_;
    bool drained_ = false;
};

class CompressAhead {
public:
    // Workers for the files of `files` that `takes` accepts (by position),
    // compressed at `level`.
    // `followLinks` as the main thread opens them (a link stored as a link it reads itself).
    CompressAhead(const FileList& files, std::uint16_t level, bool followLinks, unsigned workers,
                  std::function<bool(std::size_t)> takes);
    ~CompressAhead();
    CompressAhead(const CompressAhead&) = delete;
    CompressAhead& operator=(const CompressAhead&) = delete;

    // Hands out the files from `position` on, as far ahead as the pool may
    // go; then gives item `position`'s compression when there is one.
    // Valid until the next call.
    AheadCompression* Take(std::size_t position);
    // Cancelled or failed: nothing more is compressed.
    void Stop();

private:
    void HandOut(std::size_t position);

    const FileList& files_;
    std::uint16_t level_;
    bool followLinks_;
    std::function<bool(std::size_t)> takes_;
    std::unique_ptr<MemberPool> pool_;
    std::size_t looked_ = 0;
    AheadQueue<CompressBatch, AheadCompression> queue_;
};

// Compresses the host's files of `files` (not labels, not diskette files)
// ahead when there are several threads and several files; `ahead` stays
// empty otherwise. Destroying it stops whatever is still in work.
void CompressHostFilesAhead(std::optional<CompressAhead>& ahead, const FileList& files, std::uint16_t level,
                            bool followLinks, unsigned threads);

}  // namespace engine
