// Finding the records of an archive whose central directory is not yet known:
// the end record from the back, the first local header from the front.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/byte_order.h"
#include "engine/zip_file.h"

namespace engine {
namespace {

// Signatures are kept as bytes in file order, so comparing them with memcmp does not depend on the
// host's byte order.
constexpr std::uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr std::uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint8_t kCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};

bool SignatureAt(HFILE handle, std::uint64_t at, const std::uint8_t (&signature)[4]) {
    std::uint8_t found[4] = {};
    return at <= LONG_MAX && _llseek(handle, static_cast<long>(at), FILE_BEGIN) == static_cast<long>(at) &&
           _hread(handle, found, 4) == 4 && std::memcmp(found, signature, 4) == 0;
}

}  // namespace

// Scans windows from the end of the file towards its start, and each window backwards, so the last
// fitting signature wins. On success the handle is left at the returned offset; -1 covers both a
// failure and no match.
long TZipFile::FindEndRecord(HFILE handle) {
    long size = platform::FileLength(handle);
    if (size < 0) return -1;
    std::vector<std::uint8_t> window;
    try {
        window.assign(kSearchWindowSize, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    long start = std::max(0L, size - static_cast<long>(kSearchWindowSize));
    for (;;) {
        if (_llseek(handle, start, FILE_BEGIN) != start) return -1;
        long got = _hread(handle, window.data(), static_cast<long>(window.size()));
        if (got <= 0) return -1;
        // With fewer than four bytes read, `at` starts negative and the window is skipped.
        for (long at = got - 4; at >= 0; --at) {
            if (std::memcmp(&window[static_cast<std::size_t>(at)], kEndSignature, 4) != 0) continue;
            // A signature too close to the end to hold a whole record is no record.
            if (start + at + static_cast<long>(kEndRecordSize) > size) continue;
            _llseek(handle, start + at, FILE_BEGIN);
            return start + at;
        }
        if (start == 0) return -1;
        // Windows overlap by three bytes, so a signature across the seam is found.
        start = std::max(0L, start - static_cast<long>(kSearchWindowSize - 3));
    }
}

std::uint64_t TZipFile::UnadjustedStubLength(HFILE handle, long endAt, const engine::EndRecord& end) {
    if (end.numberOfThisDisk != 0 || end.centralDirectoryDisk != 0 || end.entriesOnThisDisk == 0) return 0;
    if (end.centralDirectorySize > static_cast<std::uint64_t>(endAt)) return 0;
    const std::uint64_t directoryAt = static_cast<std::uint64_t>(endAt) - end.centralDirectorySize;
    if (directoryAt <= end.centralDirectoryOffset) return 0;
    const bool shifted = !SignatureAt(handle, end.centralDirectoryOffset, kCentralSignature) &&
                         SignatureAt(handle, directoryAt, kCentralSignature);
    _llseek(handle, endAt, FILE_BEGIN);
    return shifted ? directoryAt - end.centralDirectoryOffset : 0;
}

bool TZipFile::FirstLocalHeaderIsMasked(HFILE handle) {
    const long at = FindFirstLocalHeader(handle);
    std::uint8_t header[kLocalHeaderSize];
    return at >= 0 && _hread(handle, header, kLocalHeaderSize) == static_cast<long>(kLocalHeaderSize) &&
           (GetLe16(header + 6) & kFlagMaskedLocalHeader) != 0;
}

bool TZipFile::LocalHeadersAt(HFILE handle, std::uint64_t shift) const {
    if (Catalogue.Empty()) return false;
    for (std::size_t index : {std::size_t{0}, Catalogue.Count() - 1})
        if (!SignatureAt(handle, Catalogue[index].Central.localHeaderOffset + shift, kLocalSignature)) return false;
    return true;
}

// The lowest offset holding the signature wins, and the handle is left there. Only the four
// signature bytes are compared, not the header behind them.
long TZipFile::FindFirstLocalHeader(HFILE handle) {
    long size = platform::FileLength(handle);
    if (size < 4) return -1;
    std::vector<std::uint8_t> window(kSearchWindowSize, 0);
    long start = 0;
    while (start < size - 3) {
        if (_llseek(handle, start, FILE_BEGIN) != start) return -1;
        long got = _hread(handle, window.data(), static_cast<long>(window.size()));
        if (got < 4) return -1;
        for (long at = 0; at + 4 <= got; ++at) {
            if (std::memcmp(&window[static_cast<std::size_t>(at)], kLocalSignature, 4) == 0) {
                _llseek(handle, start + at, FILE_BEGIN);
                return start + at;
            }
        }
        // The last offset tested was got - 4, so the next window begins one byte further: after
        // 1000 bytes, at 997. Since got is at least 4, the loop always advances.
        start += got - 3;
    }
    return -1;
}

}  // namespace engine
