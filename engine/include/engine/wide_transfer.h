// Codec calls for entries whose sizes do not fit the libraries' 32-bit
// interface (4 GiB and more). Such a size goes to the library as -1, for which
// it sets no bound of its own on that side; the engine's block handlers bound
// the transfer instead, with the entry's 64-bit sizes:
// - the read handler delivers exactly the entry's compressed bytes, then nothing;
// - the write handler takes exactly the entry's uncompressed size: further
//   output is refused like a short write, which stops the library; since the
//   library's CRC then also covers the refused bytes, the handler keeps the
//   CRC of what it took, and that is the entry's;
// - a test has no output file: the writes still come, to a handle of no file,
//   and are counted and dropped;
// - the gauge shows the share of the known size moved so far.
#pragma once

#include <cstdint>

namespace engine {

class WideTransfer {
public:
    static constexpr std::uint64_t kNoBound = UINT64_MAX;
    // The output handle of a test: the library writes, the handler drops.
    static constexpr std::int32_t kNoFileHandle = 0x7FFFFFFF;

    // Starts a call. kNoBound leaves a side to the library; `progressTotal`
    // counts the reads (`progressOnRead`) or the writes, 0 leaves the gauge to
    // the library.
    void Begin(std::uint64_t readBound, std::uint64_t writeBound, bool discardOutput, std::uint64_t progressTotal,
               bool progressOnRead);
    void End() { active_ = false; }
    bool Active() const { return active_; }

    // The part of a request the handler serves: the rest of the entry's data
    // or of its size, at most `requested`. A write cut short by the bound
    // counts as refused output.
    long ReadRoom(long requested) const;
    long WriteRoom(long requested);
    bool Discarding() const { return discard_; }
    void Read(long count);
    void Written(const void* data, long count);

    // More output came than the entry's size: the library's short-write result
    // and CRC are then the handler's doing, and Crc() (of what was taken) is the
    // entry's. Without a refusal both CRCs cover the same bytes.
    bool Refused() const { return refused_; }
    // Output taken so far.
    std::uint64_t WrittenCount() const { return written_; }
    std::uint32_t Crc() const { return crc_; }
    // Progress of the call, 0 to 100; only with a progress total.
    bool OwnsProgress() const { return active_ && progressTotal_ != 0; }
    std::uint16_t Percent() const;

private:
    bool active_ = false;
    bool discard_ = false;
    bool refused_ = false;
    bool progressOnRead_ = false;
    bool keepCrc_ = false;
    std::uint64_t readLeft_ = kNoBound;
    std::uint64_t writeLeft_ = kNoBound;
    std::uint64_t progressTotal_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t written_ = 0;
    std::uint32_t crc_ = 0;
};

}  // namespace engine
