// Writing an entry encrypted: the 12-byte header, then the data, in one key stream.
#include <functional>
#include <vector>

#include "engine/random_bytes.h"
#include "engine/traditional_cipher.h"
#include "engine/zip_file.h"

namespace engine {
namespace {

// Takes one encrypted block; false when the block did not all arrive.
using BlockWriter = std::function<bool(const std::uint8_t* data, long count)>;

bool EncryptCopyThrough(HFILE src, std::uint64_t count, std::uint32_t crc, const std::string& password,
                        const BlockWriter& write) {
    TraditionalCipher cipher(password);
    std::array<std::uint8_t, kEncryptionHeaderSize> header{};
    if (!MakeEncryptionHeader(crc, header)) return false;
    cipher.Encrypt(header.data(), header.size());
    if (!write(header.data(), static_cast<long>(header.size()))) return false;

    std::vector<std::uint8_t> buffer(kEncryptBufferSize, 0);
    if (_llseek(src, 0, FILE_BEGIN) != 0) return false;
    std::uint64_t remaining = count;
    while (remaining > 0) {
        long n = static_cast<long>(remaining < kEncryptBufferSize ? remaining : kEncryptBufferSize);
        if (_hread(src, buffer.data(), n) != n) return false;
        cipher.Encrypt(buffer.data(), static_cast<std::size_t>(n));
        if (!write(buffer.data(), n)) return false;
        remaining -= static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool MakeEncryptionHeader(std::uint32_t crc, std::array<std::uint8_t, kEncryptionHeaderSize>& header) {
    if (!RandomBytes(header.data(), 10)) return false;
    header[10] = static_cast<std::uint8_t>(crc >> 16);
    header[11] = static_cast<std::uint8_t>(crc >> 24);
    return true;
}

bool EncryptCopy(HFILE src, HFILE dst, std::uint64_t count, std::uint32_t crc, const std::string& password) {
    return EncryptCopyThrough(src, count, crc, password,
                              [dst](const std::uint8_t* data, long n) { return _hwrite(dst, data, n) == n; });
}

// Through SpanWrite, so the header and data of an encrypted entry run on to
// the next diskette of a set just as a plain entry's data does.
bool TZipFile::EncryptCopy(HFILE src, HFILE dst, std::uint64_t count, std::uint32_t crc,
                           const std::string& password) {
    return EncryptCopyThrough(src, count, crc, password, [this, &dst](const std::uint8_t* data, long n) {
        return SpanWrite(dst, data, n) == n;
    });
}

}  // namespace engine
