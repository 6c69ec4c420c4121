// Testing and extracting on every core: the entries of a work list are
// expanded ahead of the main thread by the pool's workers. A worker reads an
// entry's local header and data from the archive (positioned reads of a
// descriptor of its own), expands it with EXTRACTWITH and hands back, in
// list order, what the main thread would have learnt itself: where the data
// starts, whether the password opens the entry, the output in blocks with the
// library's progress reports between them, the CRC and the transfer faults.
// The main thread then asks, writes and reports exactly as with one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/extract_list.h"
#include "ahead_queue.h"
#include "engine/zip_file.h"

namespace engine {

class MemberPool;
struct ExpandBatch;

struct AheadFacts {
    bool headerFound = false;
    std::uint64_t dataAt = 0;   // where the entry's data starts
    bool passwordOpens = true;  // the traditional cipher's check byte agrees (encrypted entries)
};

struct AheadResult {
    bool expanded = false;  // the entry decoded whole (Expand's result)
    std::uint32_t crc = 0;
    TransferFaults faults;
    TZipFile::DecodeOutcome decode;
    bool stopped = false;  // the output was not taken to the end: cancelled
};

// Where the main thread puts an entry's output: Write takes each of the
// library's writes (false once the output fails: as the library would, the
// entry stops there, nothing more is written or reported, the fault is the
// sink's to note), Progress each report (false: cancelled, the rest is dropped).
class AheadSink {
public:
    virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
    virtual bool Progress(std::uint16_t percent) = 0;
    // Cancelled: nothing more is written or reported.
    virtual bool Stopped() const = 0;

protected:
    ~AheadSink() = default;
};

// One entry expanded ahead, taken in list order; valid while its batch is
// the ExpandAhead's.
class AheadMember {
public:
    AheadMember(ExpandBatch& batch, std::size_t slot) : batch_(&batch), slot_(slot) {}
    const std::string& Password() const;
    // Nothing more of it is wanted (unless it was drained): its worker moves on.
    void Skip();
    // Waits for the look at the local header.
    const AheadFacts& Facts();
    // Hands the output to `sink` in order, then the result.
    AheadResult Drain(AheadSink& sink);

private:
    ExpandBatch* batch_;
    std::size_t slot_;
    bool drained_ = false;
};

class ExpandAhead {
public:
    // Workers for `list` of `zip`'s catalogue (not a spanned set), reading the
    // archive file `archive` (the main thread's); Ok() says whether they could open it.
    ExpandAhead(const TZipFile& zip, const ExtractWorkList& list, bool testOnly, unsigned workers,
                const std::optional<platform::HostFileId>& archive);
    ~ExpandAhead();
    ExpandAhead(const ExpandAhead&) = delete;
    ExpandAhead& operator=(const ExpandAhead&) = delete;
    bool Ok() const { return fd_ >= 0; }

    // Hands out the entries from `position` on, as far ahead as the pool may
    // go, to be expanded with `password`; then gives item `position`'s
    // expansion when there is one made with that password (nothing: expand it
    // as with one thread). Valid until the next call.
    AheadMember* Take(std::size_t position, const std::string& password);
    // Cancelled or failed: nothing more is expanded.
    void Stop();

private:
    bool Eligible(const TZipEntry& entry, const std::string& password) const;
    void HandOut(std::size_t position, const std::string& password);

    const TZipFile& zip_;
    const ExtractWorkList& list_;
    bool testOnly_;
    int fd_ = -1;
    std::uint64_t archiveLength_ = 0;
    std::unique_ptr<MemberPool> pool_;
    std::size_t looked_ = 0;  // items before this one were handed out or passed over
    AheadQueue<ExpandBatch, AheadMember> queue_;
};

}  // namespace engine
