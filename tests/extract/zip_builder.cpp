#include "zip_builder.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/crc32.h"

namespace extract_test {
namespace {

void Le16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Le32(std::string& out, std::uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}

}  // namespace

std::string BuildZip(const std::vector<BuiltEntry>& entries, long localOffsetShift) {
    std::string zip, central;
    for (const auto& e : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
        const std::uint32_t crc = e.crcOfData ? platform::Crc32(0, e.data.data(), e.data.size()) : e.crc;
        const std::uint32_t size =
            static_cast<std::uint32_t>(e.uncompressedSize < 0 ? static_cast<std::int64_t>(e.data.size())
                                                              : e.uncompressedSize);
        auto common = [&](std::string& out) {
            Le16(out, e.flags);
            Le16(out, e.method);
            Le16(out, e.dosTime);
            Le16(out, e.dosDate);
            Le32(out, crc);
            Le32(out, static_cast<std::uint32_t>(e.compressedSize < 0 ? static_cast<std::int64_t>(e.data.size())
                                                                      : e.compressedSize));
            Le32(out, size);
            Le16(out, static_cast<std::uint32_t>(e.name.size()));
            Le16(out, static_cast<std::uint32_t>(e.extra.size()));
        };
        Le32(zip, 0x04034B50);
        Le16(zip, 20);
        common(zip);
        zip += e.name;
        zip += e.extra;
        zip += e.data;

        Le32(central, 0x02014B50);
        central += static_cast<char>(20);
        central += static_cast<char>(e.hostSystem);
        Le16(central, 20);
        common(central);
        Le16(central, 0);  // comment
        Le16(central, 0);  // disk
        Le16(central, 0);  // internal attributes
        Le32(central, e.externalAttributes);
        Le32(central, static_cast<std::uint32_t>(offset + localOffsetShift));
        central += e.name;
        central += e.extra;
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(zip.size());
    zip += central;
    Le32(zip, 0x06054B50);
    Le16(zip, 0);
    Le16(zip, 0);
    Le16(zip, static_cast<std::uint32_t>(entries.size()));
    Le16(zip, static_cast<std::uint32_t>(entries.size()));
    Le32(zip, static_cast<std::uint32_t>(central.size()));
    Le32(zip, centralOffset);
    Le16(zip, 0);
    return zip;
}

std::string DeflateStoredBlocks(const std::string& data) {
    std::string out;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 0xFFFF);
        out += static_cast<char>(at + n == data.size() ? 1 : 0);  // BFINAL, BTYPE 00
        Le16(out, static_cast<std::uint32_t>(n));
        Le16(out, static_cast<std::uint32_t>(~n & 0xFFFF));
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace extract_test
