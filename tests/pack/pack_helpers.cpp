#include "pack_helpers.h"

#include <zlib.h>

#include <random>

#include "velpack/velpack.h"

namespace packtest {

CompressResult RunCompress(MemoryWindow& window, std::uint16_t level, std::optional<std::int32_t> cbUnpacked,
                           std::size_t inputSize) {
    CompressResult r;
    const std::int32_t size = cbUnpacked ? *cbUnpacked : static_cast<std::int32_t>(inputSize);
    r.rc = COMPRESS(&window, kInHandle, kOutHandle, &r.crc, &r.packed, size, &r.attr, level);
    r.stream = window.AllOutput();
    return r;
}

CompressResult Compress(const std::vector<std::uint8_t>& input, std::uint16_t level) {
    MemoryWindow window(input);
    return RunCompress(window, level, std::nullopt, input.size());
}

std::optional<std::vector<std::uint8_t>> ZlibInflateRaw(const std::vector<std::uint8_t>& stream) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> chunk(1 << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (rc == Z_OK);
    const bool ok = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!ok) return std::nullopt;
    return out;
}

std::uint32_t ZlibCrc(const std::vector<std::uint8_t>& data) {
    return static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed, unsigned alphabet) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng() % alphabet);
    return v;
}

std::vector<std::uint8_t> TextLike(std::size_t n, std::uint32_t seed) {
    static const char* const words[] = {"the",     "archive", "window",  "entry",   "compress", "level",
                                        "of",      "and",     "a",       "to",      "file",     "block",
                                        "data",    "with",    "is",      "in",      "deflate",  "match",
                                        "Tarvo",   "diskette", "Huffman", "tree",    "code",     "for"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += words[rng() % (sizeof words / sizeof *words)];
        const unsigned r = rng() % 16;
        s += r == 0 ? ".\r\n" : r == 1 ? ", " : " ";
        if (rng() % 97 == 0) s += std::to_string(rng() % 100000);
    }
    s.resize(n);
    return Bytes(s);
}

std::vector<std::uint8_t> BinaryLike(std::size_t n, std::uint32_t seed) {
    // Records of little-endian numbers, small tables and some noise, as in
    // executables and data files.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v;
    v.reserve(n);
    std::uint32_t counter = 0x401000;
    while (v.size() < n) {
        switch (rng() % 4) {
        case 0:
            for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(counter >> (8 * i)));
            counter += 4 + rng() % 32;
            break;
        case 1:
            v.push_back(0xE8);
            v.push_back(static_cast<std::uint8_t>(rng() % 8));
            v.push_back(0);
            v.push_back(0);
            break;
        case 2:
            for (int i = 0, k = static_cast<int>(rng() % 12); i < k; ++i) v.push_back(0);
            break;
        default:
            for (int i = 0, k = static_cast<int>(rng() % 6); i < k; ++i) v.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    v.resize(n);
    return v;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace packtest
