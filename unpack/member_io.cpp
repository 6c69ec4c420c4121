// The byte reader over UM_READBLOCK (with decryption), the bit buffer, and the
// output path with CRC, UM_WRITEBLOCK and UM_PROGRESS.
#include "member_io.h"

#include <algorithm>
#include <cstring>

#include "call_state.h"
#include "crc32/crc32.h"
#include "library_blocks.h"

namespace velunpack {
namespace {

constexpr std::size_t kEncryptionHeaderSize = 12;

alignas(64) std::uint8_t gWorkArea[kWorkAreaSize];

std::size_t gHeaderLeft = 0;  // encryption header bytes still to be dropped

// Asks the caller for the next input block. A read that delivers nothing ends the
// member's input for good: asking again would only repeat a cancelled diskette
// prompt once per byte the decoder still wants.
bool RefillInput() {
    CallState& c = Call();
    while (c.inCount == 0) {
        if (c.inputEnded || c.remainingInput <= 0) return false;
        const LibraryBlocks& b = Blocks();
        IOBLOCK& io = *b.transfer;
        const auto request = static_cast<std::int32_t>(std::min<std::int64_t>(kBlockSize, c.remainingInput));
        io.hwndOwner = LowWord(c.hwnd);
        io.hFile = c.inHandle;
        io.cbRequested = request;
        io.cbDone = 0;
        io.lpBuffer = b.input;
        SendMessage(c.hwnd, UM_READBLOCK, 0, LParamOf(&io));
        if (io.hFile != c.inHandle) c.inHandle = io.hFile;  // the handler moved to the next volume
        std::int32_t got = io.cbDone;
        if (got <= 0) {
            c.inputEnded = true;
            return false;
        }
        got = std::min(got, request);  // never trust a count beyond the block
        c.remainingInput -= got;
        if (c.encrypted) c.cipher.DecryptInPlace(b.input, static_cast<std::size_t>(got));
        c.inPos = b.input;
        c.inCount = static_cast<std::size_t>(got);
        if (c.firstBlock) {
            c.firstBlock = false;
            gHeaderLeft = c.encrypted ? kEncryptionHeaderSize : 0;
        }
        const std::size_t drop = std::min(gHeaderLeft, c.inCount);  // the header is never output
        gHeaderLeft -= drop;
        c.inPos += drop;
        c.inCount -= drop;
    }
    return true;
}

// The sizes travel in signed fields but are unsigned 32-bit counts (2 GiB and
// more must not turn into "nothing to read"); -1 stands for one beyond them,
// which the caller's handlers bound.
std::uint64_t DeclaredSize(std::int32_t field) {
    const auto size = static_cast<std::uint32_t>(field);
    return size == 0xFFFFFFFFu ? kSizeBeyondInterface : size;
}

}  // namespace

CallState& Call() {
    static CallState state;
    return state;
}

void BeginMember(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                 std::int32_t cbUnpacked, bool encrypted, const char* password) {
    CallState& c = Call();
    c.hwnd = hwnd;
    c.inHandle = hIn;
    c.outHandle = hOut;
    c.declaredPacked = DeclaredSize(cbPacked);
    c.declaredUnpacked = DeclaredSize(cbUnpacked);
    c.remainingInput = static_cast<std::int64_t>(c.declaredPacked);
    c.inPos = Blocks().input;
    c.inCount = 0;
    c.inputEnded = false;
    c.firstBlock = true;
    c.encrypted = encrypted;
    if (encrypted) c.cipher.Init(password);
    c.outCount = 0;
    c.totalFlushed = 0;
    c.produced = 0;
    c.crc = zipcrc::kPreset;
    c.errorFlag = 0;
    c.limitReached = false;
    c.memoryNeeded = 0;
    c.bits = BitBuffer{};
    gHeaderLeft = 0;
}

std::uint32_t EndMember() {
    CallState& c = Call();
    c.cipher.Wipe();
    // Decrypted bytes of the last block stay nowhere once the call is over.
    if (c.encrypted && Blocks().input) std::memset(Blocks().input, 0, kBlockSize);
    return ~c.crc;
}

int ReadByte() {
    CallState& c = Call();
    if (c.inCount == 0 && !RefillInput()) return -1;
    --c.inCount;
    return *c.inPos++;
}

bool InputLeftOver(std::size_t heldByDecoder) {
    CallState& c = Call();
    if (heldByDecoder > 0 || c.inCount > 0) return true;
    if (c.inputEnded || c.remainingInput <= 0) return false;
    // A known size says it at once; beyond the interface the caller's read
    // handler knows where the member's data ends.
    return c.declaredPacked != kSizeBeyondInterface || RefillInput();
}

std::size_t ReadBytes(const std::uint8_t** data, std::size_t max) {
    CallState& c = Call();
    if (max == 0 || (c.inCount == 0 && !RefillInput())) return 0;
    const std::size_t n = std::min(max, c.inCount);
    *data = c.inPos;
    c.inPos += n;
    c.inCount -= n;
    return n;
}

BitBuffer& Bits() { return Call().bits; }

void FillBitBuffer() {
    BitBuffer& b = Call().bits;
    bool appended = false;
    while (b.count < 25) {
        const int byte = ReadByte();
        if (byte < 0) break;
        b.bits |= static_cast<std::uint32_t>(byte) << b.count;
        b.count += 8;
        appended = true;
    }
    if (appended)
        b.endOfInput = false;
    else if (b.count < 25)
        b.endOfInput = true;
}

namespace {

// Passes `count` bytes at `data` through CRC, UM_WRITEBLOCK and UM_PROGRESS: the
// output block itself, or a whole block's worth of bytes straight from where a
// decoder holds them (saves copying them into the output block first).
bool SendBlock(std::uint8_t* data, std::size_t count) {
    CallState& c = Call();
    c.crc = zipcrc::Update(c.crc, data, count);
    if (c.outHandle > 0) {
        IOBLOCK& io = *Blocks().transfer;
        io.hwndOwner = LowWord(c.hwnd);
        io.hFile = c.outHandle;
        io.cbRequested = static_cast<std::int32_t>(count);
        io.cbDone = 0;
        io.lpBuffer = data;
        SendMessage(c.hwnd, UM_WRITEBLOCK, 0, LParamOf(&io));
        if (io.cbDone != static_cast<std::int32_t>(count)) {
            c.errorFlag = 2;
            c.totalFlushed += count;
            return false;
        }
    }
    c.totalFlushed += count;
    const std::uint64_t percent = c.declaredUnpacked ? c.totalFlushed * 100 / c.declaredUnpacked : 100;
    SendMessage(c.hwnd, UM_PROGRESS, static_cast<platform::WPARAM>(percent), 0);
    return true;
}

}  // namespace

bool FlushOutput() {
    CallState& c = Call();
    const std::size_t count = c.outCount;
    // Emptied in any case, so a decoder's next byte never lands past a full block;
    // after a short write everything is discarded (no write, CRC or progress).
    c.outCount = 0;
    if (c.errorFlag) {
        c.totalFlushed += count;
        return false;
    }
    if (count == 0) return true;
    return SendBlock(Blocks().output, count);
}

std::size_t OutputBlockRoom() { return kBlockSize - Call().outCount; }

bool PutByte(std::uint8_t byte) {
    CallState& c = Call();
    if (c.produced >= c.declaredUnpacked) {
        c.limitReached = true;
        return false;
    }
    Blocks().output[c.outCount++] = byte;
    ++c.produced;
    if (c.outCount == kBlockSize) FlushOutput();
    return true;
}

bool PutBytes(const std::uint8_t* data, std::size_t n) {
    CallState& c = Call();
    const std::uint64_t room = c.declaredUnpacked - std::min<std::uint64_t>(c.produced, c.declaredUnpacked);
    const bool refused = n > room;
    if (refused) {
        n = static_cast<std::size_t>(room);
        c.limitReached = true;
    }
    std::uint8_t* out = Blocks().output;
    while (n > 0) {
        if (c.outCount == 0 && n >= kBlockSize && !c.errorFlag) {
            c.produced += kBlockSize;
            SendBlock(const_cast<std::uint8_t*>(data), kBlockSize);
            data += kBlockSize;
            n -= kBlockSize;
            continue;
        }
        const std::size_t piece = std::min(n, kBlockSize - c.outCount);
        std::memcpy(out + c.outCount, data, piece);
        c.outCount += piece;
        c.produced += piece;
        data += piece;
        n -= piece;
        if (c.outCount == kBlockSize) FlushOutput();
    }
    return !refused;
}

bool FlushWindow(std::size_t n) { return PutBytes(gWorkArea, std::min(n, kWorkAreaSize)); }

bool WriteFailed() { return Call().errorFlag != 0; }
bool OutputLimitReached() { return Call().produced >= Call().declaredUnpacked; }
std::uint64_t DeclaredUnpackedSize() { return Call().declaredUnpacked; }
std::uint64_t DeclaredPackedSize() { return Call().declaredPacked; }
std::uint64_t Produced() { return Call().produced; }
bool OutputRefused() { return Call().limitReached; }
void NeedMemory(std::uint64_t bytes) { Call().memoryNeeded = bytes; }
std::uint64_t MemoryNeeded() { return Call().memoryNeeded; }
std::uint8_t* WorkArea() { return gWorkArea; }
void ClearWorkArea() { std::memset(gWorkArea, 0, sizeof gWorkArea); }
std::uint8_t* InflateBuffer() { return Blocks().inflate; }

}  // namespace velunpack
