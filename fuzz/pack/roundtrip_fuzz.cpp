// First byte: level (any value; 10 and up search as 9) and read chunking; the
// rest is the input. Every stream must inflate with zlib to exactly the input,
// with the right CRC and packed size.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support/memory_source.h"
#include "velpack/velpack.h"

namespace {

class FuzzWindow : public platform::MessageWindow {
public:
    FuzzWindow(const std::uint8_t* data, std::size_t size, std::size_t chunk) : input_(data, size, chunk) {}
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
        IOBLOCK* io = IoBlockFrom(lParam);
        if (msg == UM_READBLOCK) {
            input_.Serve(*io);
        } else if (msg == UM_WRITEBLOCK) {
            out.insert(out.end(), io->lpBuffer, io->lpBuffer + io->cbRequested);
            io->cbDone = io->cbRequested;
        }
        return 0;
    }
    std::vector<std::uint8_t> out;

private:
    fuzz_support::MemorySource input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint16_t level = data[0] % 12;
    const std::size_t chunk = (data[0] & 0x80) ? 1 + data[0] % 97 : SIZE_MAX;
    ++data;
    --size;

    FuzzWindow window(data, size, chunk);
    std::uint32_t crc = 0, packed = 0;
    std::uint16_t attr = 0;
    if (COMPRESS(&window, 1, 2, &crc, &packed, static_cast<std::int32_t>(size), &attr, level) != 1) std::abort();
    if (packed != window.out.size() || (attr != 0 && attr != 1)) std::abort();
    if (crc != static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)))) std::abort();

    std::vector<std::uint8_t> back(size + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    z.next_in = window.out.data();
    z.avail_in = static_cast<uInt>(window.out.size());
    z.next_out = back.data();
    z.avail_out = static_cast<uInt>(back.size());
    const int rc = inflate(&z, Z_FINISH);
    const std::size_t produced = back.size() - z.avail_out;
    const bool ok = rc == Z_STREAM_END && z.avail_in == 0 && produced == size &&
                    (size == 0 || std::memcmp(back.data(), data, size) == 0);
    inflateEnd(&z);
    if (!ok) std::abort();
    return 0;
}
