// The services of one EXTRACT call that the decoders use: the byte reader over
// UM_READBLOCK (with decryption), the bit buffer of unshrink and unreduce, the
// output block with its CRC, progress and UM_WRITEBLOCK flushes, and the shared
// work area. Only the library's interface (extract.cpp) fills these in; every
// decoder sees the member through them alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velunpack {

inline constexpr std::size_t kBlockSize = 30720;      // input and output blocks
inline constexpr std::size_t kWorkAreaSize = 32776;   // shared by the decoders in turn
// Inflate's output buffer: a window of up to 64 KiB (deflate64's), eight output
// blocks decoded in place, and slack for the copies that run past a match's end.
inline constexpr std::size_t kInflateBufferSlack = 512;
inline constexpr std::size_t kInflateBufferSize = 65536 + 8 * kBlockSize + kInflateBufferSlack;

// Decoder results. 0 is a clean end; any other value says why decoding stopped.
enum DecodeStatus : int {
    kDecodeOk = 0,
    kDecodeBadData = 1,        // invalid codes, tables or lengths
    kDecodeInputEnded = 2,     // the member's compressed bytes ran out early
    kDecodeWriteFailed = 3,    // a short write stopped the output
    kDecodeOutputLimit = 4,    // output reached the declared size and more was coming
    kDecodeNoMemory = 5,       // more than can be given (NeedMemory says how much)
    kDecodeInputLeft = 6,      // the stream ended before the member's compressed bytes
    kDecodeUnknownMethod = 7,
};

// Next compressed (decrypted) byte, or -1 when the member's bytes are used up or a
// read delivered nothing.
int ReadByte();

// After the end of a stream that ends itself: true when compressed bytes are
// left over, counting `heldByDecoder` bytes the decoder took but did not use.
// Asks for one more block only when the declared size does not tell.
bool InputLeftOver(std::size_t heldByDecoder);

// Bulk form of ReadByte for decoders with their own bit reader: points *data at up
// to `max` next compressed bytes and gives their count (0 at the end of the input).
// The bytes stay valid until the next call of ReadByte or ReadBytes.
std::size_t ReadBytes(const std::uint8_t** data, std::size_t max);

// The bit buffer of unshrink and unreduce: bits are taken from the low end.
struct BitBuffer {
    std::uint32_t bits = 0;
    int count = 0;
    bool endOfInput = false;  // the last refill found no byte at all
};
BitBuffer& Bits();
// Appends whole bytes while fewer than 25 bits are held.
void FillBitBuffer();

// Output. PutByte stores one byte and flushes a full block; FlushWindow copies the
// first n bytes of the work area to the output. Both refuse (return false) once
// the output has reached the member's declared size: an entry that decodes to more
// than the catalogue says cannot be that entry, and a hostile member must not fill
// the disk.
bool PutByte(std::uint8_t byte);
bool FlushWindow(std::size_t n);
bool PutBytes(const std::uint8_t* data, std::size_t n);
// Passes the bytes waiting in the output block on: CRC, UM_WRITEBLOCK when an
// output file is given, UM_PROGRESS. False when the write came back short or an
// earlier one did (the block is then discarded). PutByte, PutBytes and FlushWindow
// call it whenever the block is full.
bool FlushOutput();
// Bytes the output block takes before it is flushed. A decoder that hands over
// exactly this many (and then whole blocks) lets them go out without a copy.
std::size_t OutputBlockRoom();

// True once a short write set the error flag: decoders may stop early.
bool WriteFailed();
// True once the output has reached the declared uncompressed size.
bool OutputLimitReached();

// Declared (catalogue) sizes of the member being expanded. A size given as -1
// (0xFFFFFFFF, the marker of the ZIP records) is one of 4 GiB or more that
// the interface cannot carry: the library sets no bound on that side, and it
// reads as kSizeBeyondInterface here.
inline constexpr std::uint64_t kSizeBeyondInterface = INT64_MAX;
std::uint64_t DeclaredUnpackedSize();
std::uint64_t DeclaredPackedSize();
// Bytes produced so far (passed to the output, flushed or not).
std::uint64_t Produced();
// True once more output was refused than the declared size takes.
bool OutputRefused();

// A decoder that could not get the memory a member needs records the amount
// (in bytes) before it returns kDecodeNoMemory.
void NeedMemory(std::uint64_t bytes);
std::uint64_t MemoryNeeded();

// The 32,776-byte work area shared by explode, unshrink and unreduce; each clears
// it before a member (ClearWorkArea), so no byte of an earlier member can reappear.
std::uint8_t* WorkArea();
void ClearWorkArea();
// Inflate's buffer (allocated with the library's blocks); inflate keeps earlier
// members out by its bound on distances instead of clearing it.
std::uint8_t* InflateBuffer();
// Inflate's dynamic tables (inflate_tables.h), built anew for every block.
struct DynamicInflateTables;
DynamicInflateTables& InflateTables();

// The decoders, each expanding the whole member.
int CopyStored();
int Inflate();
int Inflate64();               // method 9: deflate with a 64 KiB window
int Explode(unsigned flags);   // flags: bit 1 8 KiB dictionary, bit 2 literal tree
int Unshrink();
int Unreduce(int factor);      // 1 to 4
// Methods of other libraries, in the shared library only (library_methods/).
int Bunzip2();                 // 12
int UnLzma();                  // 14
int Unzstd();                  // 93
int UnXz();                    // 95

}  // namespace velunpack
