#include "member_window.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace unpack_test {

platform::LRESULT MemberWindow::WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    if (msg == UM_PROGRESS) {
        progress.push_back(static_cast<unsigned>(wParam));
        return 0;
    }
    IOBLOCK* io = IoBlockFrom(lParam);
    if (msg == UM_READBLOCK) {
        const int index = static_cast<int>(reads.size());
        reads.push_back({io->hFile, io->cbRequested});
        if (duringRead) duringRead();
        if (index == switchHandleAtRead) io->hFile = switchedHandle;
        if (failReadsFrom >= 0 && index >= failReadsFrom) {
            io->cbDone = -1;
            return 0;
        }
        std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(io->cbRequested), maxReadChunk,
                                                input_.size() - readPos_});
        std::memcpy(io->lpBuffer, input_.data() + readPos_, n);
        readPos_ += n;
        io->cbDone = static_cast<std::int32_t>(n) + extraReadCount;
        return 0;
    }
    if (msg == UM_WRITEBLOCK) {
        const int index = static_cast<int>(writeHandles.size());
        writeHandles.push_back(io->hFile);
        writeSizes.push_back(io->cbRequested);
        std::int32_t n = io->cbRequested;
        if (index == shortWriteAt) n /= 2;
        output.insert(output.end(), io->lpBuffer, io->lpBuffer + n);
        io->cbDone = n;
        return 0;
    }
    return 0;
}

std::size_t MemberWindow::WritesWithDataAfter(std::size_t index) const {
    if (index >= writeSizes.size()) return 0;
    return static_cast<std::size_t>(
        std::count_if(writeSizes.begin() + static_cast<std::ptrdiff_t>(index) + 1, writeSizes.end(),
                      [](std::int32_t size) { return size > 0; }));
}

MemberCall CallFor(std::uint16_t method, std::int32_t unpackedSize, std::uint16_t flags) {
    MemberCall call;
    call.method = method;
    call.cbUnpacked = unpackedSize;
    call.flags = flags;
    return call;
}

ExtractOutcome Extract(MemberWindow& window, std::size_t inputSize, const MemberCall& call) {
    ExtractOutcome out{};
    out.crc = 0xDEADBEEF;
    const std::int32_t packed = call.cbPacked.value_or(static_cast<std::int32_t>(inputSize));
    out.result = EXTRACT(&window, call.hIn, call.hOut, packed, call.cbUnpacked, &out.crc, call.method, call.flags, 1,
                         call.password);
    return out;
}

Expansion ExpandMember(const Bytes& packed, const MemberCall& call) {
    MemberWindow window(packed);
    const ExtractOutcome outcome = Extract(window, packed.size(), call);
    return {outcome.result, outcome.crc, std::move(window.output)};
}

std::uint32_t Crc32Of(const Bytes& data) {
    return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

Bytes TextCorpus(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"the", "archive", "of", "and", "entries", "window", "a", "to", "compressed",
                                         "is", "in", "data", "file", "with", "directory", "diskette", "for", "bytes",
                                         "header", "central", "extract", "on", "that", "password", "stored", "method"};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size + 16);
    while (out.size() < size) {
        const char* w = kWords[rng() % std::size(kWords)];
        out.insert(out.end(), w, w + std::strlen(w));
        const unsigned r = rng() % 16;
        out.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
    }
    out.resize(size);
    return out;
}

Bytes BinaryCorpus(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size + 32);
    std::uint32_t counter = 0;
    while (out.size() < size) {
        // Records: a counter, a small random field, a few constant bytes and a float.
        const std::uint32_t fields[4] = {counter++, static_cast<std::uint32_t>(rng() % 300), 0x00FF00FFu, static_cast<std::uint32_t>(rng() % 7) << 20};
        const auto* p = reinterpret_cast<const std::uint8_t*>(fields);
        out.insert(out.end(), p, p + sizeof fields);
    }
    out.resize(size);
    return out;
}

Bytes RandomCorpus(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

Bytes ZlibDeflate(const Bytes& data, int level, int strategy, int memLevel) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, memLevel, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    return out;
}

namespace {
struct Keys {
    std::uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
    static std::uint32_t CrcByte(std::uint32_t c, std::uint8_t b) {
        c ^= b;
        for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        return c;
    }
    void Update(std::uint8_t p) {
        k0 = CrcByte(k0, p);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = CrcByte(k2, static_cast<std::uint8_t>(k1 >> 24));
    }
    std::uint8_t Stream() const {
        const std::uint32_t t = (k2 | 2) & 0xFFFF;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    std::uint8_t Encrypt(std::uint8_t p) {
        const std::uint8_t c = p ^ Stream();
        Update(p);
        return c;
    }
};
}  // namespace

Bytes EncryptMember(const Bytes& packed, const std::string& password, std::uint32_t crc) {
    Keys keys;
    for (char ch : password) keys.Update(static_cast<std::uint8_t>(ch));
    Bytes out;
    std::mt19937 rng(42);
    for (int i = 0; i < 11; ++i) out.push_back(keys.Encrypt(static_cast<std::uint8_t>(rng())));
    out.push_back(keys.Encrypt(static_cast<std::uint8_t>(crc >> 24)));
    for (std::uint8_t b : packed) out.push_back(keys.Encrypt(b));
    return out;
}

}  // namespace unpack_test
