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

// Asks for up to `count` bytes at `buffer`: from the stream, or with
// UM_READBLOCK, whose handler may move on to the next volume's handle.
std::int32_t RequestInput(CallState& c, IOBLOCK* io, std::uint8_t* buffer, std::int32_t count) {
    if (c.stream) return c.stream->read ? c.stream->read(c.stream->context, buffer, count) : 0;
    io->hwndOwner = LowWord(c.hwnd);
    io->hFile = c.inHandle;
    io->cbRequested = count;
    io->cbDone = 0;
    io->lpBuffer = buffer;
    SendMessage(c.hwnd, UM_READBLOCK, 0, LParamOf(io));
    if (io->hFile != c.inHandle) c.inHandle = io->hFile;
    return io->cbDone;
}

// Asks the caller for the next input block. A read that delivers nothing ends the
// member's input for good: asking again would only repeat a cancelled diskette
// prompt once per byte the decoder still wants.
bool RefillInput() {
    CallState& c = Call();
    while (c.inCount == 0) {
        if (c.inputEnded || c.remainingInput <= 0) return false;
        const LibraryBlocks& b = Blocks();
        const auto request = static_cast<std::int32_t>(std::min<std::int64_t>(kBlockSize, c.remainingInput));
        std::int32_t got = RequestInput(c, b.transfer, b.input, request);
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
            c.headerLeft = c.encrypted ? kEncryptionHeaderSize : 0;
        }
        const std::size_t drop = std::min(c.headerLeft, c.inCount);  // the header is never output
        c.headerLeft -= drop;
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

namespace {

alignas(64) std::uint8_t gWorkArea[kWorkAreaSize];
LibraryBlocks gLoadedBlocks;
DynamicInflateTables gInflateTables;
MemberState gLibraryMember{CallState{}, &gLoadedBlocks, gWorkArea, &gInflateTables};

// Every decoder call asks for it: the cheapest form of per-thread data,
// initialised without a guard.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
thread_local MemberState* tCurrentMember = &gLibraryMember;

}  // namespace

LibraryBlocks& LoadedBlocks() { return gLoadedBlocks; }
MemberState& LibraryMember() { return gLibraryMember; }
MemberState*& CurrentMember() { return tCurrentMember; }

CallState& Call() { return CurrentMember()->call; }

void BeginMember(HWND hwnd, std::int32_t hIn, std::int32_t hOut, std::int32_t cbPacked,
                 std::int32_t cbUnpacked, bool encrypted, const char* password) {
    CallState& c = Call();
    c.stream = nullptr;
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
    c.headerLeft = 0;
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
    std::int32_t taken = static_cast<std::int32_t>(count);
    if (c.stream) {
        if (c.stream->write) taken = c.stream->write(c.stream->context, data, taken);
    } else if (c.outHandle > 0) {
        IOBLOCK& io = *Blocks().transfer;
        io.hwndOwner = LowWord(c.hwnd);
        io.hFile = c.outHandle;
        io.cbRequested = static_cast<std::int32_t>(count);
        io.cbDone = 0;
        io.lpBuffer = data;
        SendMessage(c.hwnd, UM_WRITEBLOCK, 0, LParamOf(&io));
        taken = io.cbDone;
    }
    c.totalFlushed += count;
    if (taken != static_cast<std::int32_t>(count)) {
        c.errorFlag = 2;
        return false;
    }
    const std::uint64_t percent = c.declaredUnpacked ? c.totalFlushed * 100 / c.declaredUnpacked : 100;
    if (!c.stream) SendMessage(c.hwnd, UM_PROGRESS, static_cast<platform::WPARAM>(percent), 0);
    else if (c.stream->progress) c.stream->progress(c.stream->context, static_cast<std::uint32_t>(percent));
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

bool FlushWindow(std::size_t n) { return PutBytes(WorkArea(), std::min(n, kWorkAreaSize)); }

bool WriteFailed() { return Call().errorFlag != 0; }
bool OutputLimitReached() { return Call().produced >= Call().declaredUnpacked; }
std::uint64_t DeclaredUnpackedSize() { return Call().declaredUnpacked; }
std::uint64_t DeclaredPackedSize() { return Call().declaredPacked; }
std::uint64_t Produced() { return Call().produced; }
bool OutputRefused() { return Call().limitReached; }
void NeedMemory(std::uint64_t bytes) { Call().memoryNeeded = bytes; }
std::uint64_t MemoryNeeded() { return Call().memoryNeeded; }
std::uint8_t* WorkArea() { return CurrentMember()->workArea; }
void ClearWorkArea() { std::memset(WorkArea(), 0, kWorkAreaSize); }
std::uint8_t* InflateBuffer() { return Blocks().inflate; }
DynamicInflateTables& InflateTables() { return *CurrentMember()->tables; }

}  // namespace velunpack
