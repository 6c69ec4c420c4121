#include "engine/zip_records.h"
#include "platform/zip_names.h"

#include "engine/byte_order.h"

namespace engine {

LocalHeader ParseLocalHeader(const LocalHeaderBytes& b) {
    LocalHeader h;
    h.signature = GetLe32(&b[0]);
    h.versionNeeded = b[4];
    h.versionNeededHost = b[5];
    h.flags = GetLe16(&b[6]);
    h.method = GetLe16(&b[8]);
    h.time = GetLe16(&b[10]);
    h.date = GetLe16(&b[12]);
    h.crc32 = GetLe32(&b[14]);
    h.compressedSize = GetLe32(&b[18]);
    h.uncompressedSize = GetLe32(&b[22]);
    h.nameLength = GetLe16(&b[26]);
    h.extraLength = GetLe16(&b[28]);
    return h;
}

LocalHeaderBytes SerializeLocalHeader(const LocalHeader& h) {
    LocalHeaderBytes b{};
    PutLe32(&b[0], h.signature);
    b[4] = h.versionNeeded;
    b[5] = h.versionNeededHost;
    PutLe16(&b[6], h.flags);
    PutLe16(&b[8], h.method);
    PutLe16(&b[10], h.time);
    PutLe16(&b[12], h.date);
    PutLe32(&b[14], h.crc32);
    PutLe32(&b[18], Field32(h.compressedSize));
    PutLe32(&b[22], Field32(h.uncompressedSize));
    PutLe16(&b[26], h.nameLength);
    PutLe16(&b[28], h.extraLength);
    return b;
}

CentralHeader ParseCentralHeader(const CentralHeaderBytes& b) {
    CentralHeader h;
    h.signature = GetLe32(&b[0]);
    h.versionMadeBy = b[4];
    h.hostSystem = b[5];
    h.versionNeeded = b[6];
    h.versionNeededHost = b[7];
    h.flags = GetLe16(&b[8]);
    h.method = GetLe16(&b[10]);
    h.time = GetLe16(&b[12]);
    h.date = GetLe16(&b[14]);
    h.crc32 = GetLe32(&b[16]);
    h.compressedSize = GetLe32(&b[20]);
    h.uncompressedSize = GetLe32(&b[24]);
    h.nameLength = GetLe16(&b[28]);
    h.extraLength = GetLe16(&b[30]);
    h.commentLength = GetLe16(&b[32]);
    h.diskNumberStart = GetLe16(&b[34]);
    h.internalAttributes = GetLe16(&b[36]);
    h.externalAttributes = GetLe32(&b[38]);
    h.localHeaderOffset = GetLe32(&b[42]);
    return h;
}

CentralHeaderBytes SerializeCentralHeader(const CentralHeader& h) {
    CentralHeaderBytes b{};
    PutLe32(&b[0], h.signature);
    b[4] = h.versionMadeBy;
    b[5] = h.hostSystem;
    b[6] = h.versionNeeded;
    b[7] = h.versionNeededHost;
    PutLe16(&b[8], h.flags);
    PutLe16(&b[10], h.method);
    PutLe16(&b[12], h.time);
    PutLe16(&b[14], h.date);
    PutLe32(&b[16], h.crc32);
    PutLe32(&b[20], Field32(h.compressedSize));
    PutLe32(&b[24], Field32(h.uncompressedSize));
    PutLe16(&b[28], h.nameLength);
    PutLe16(&b[30], h.extraLength);
    PutLe16(&b[32], h.commentLength);
    PutLe16(&b[34], h.diskNumberStart);
    PutLe16(&b[36], h.internalAttributes);
    PutLe32(&b[38], h.externalAttributes);
    PutLe32(&b[42], Field32(h.localHeaderOffset));
    return b;
}

EndRecord ParseEndRecord(const EndRecordBytes& b) {
    EndRecord r;
    r.signature = GetLe32(&b[0]);
    r.numberOfThisDisk = GetLe16(&b[4]);
    r.centralDirectoryDisk = GetLe16(&b[6]);
    r.entriesOnThisDisk = GetLe16(&b[8]);
    r.totalEntries = GetLe16(&b[10]);
    r.centralDirectorySize = GetLe32(&b[12]);
    r.centralDirectoryOffset = GetLe32(&b[16]);
    r.commentLength = GetLe16(&b[20]);
    return r;
}

EndRecordBytes SerializeEndRecord(const EndRecord& r) {
    EndRecordBytes b{};
    PutLe32(&b[0], r.signature);
    PutLe16(&b[4], r.numberOfThisDisk);
    PutLe16(&b[6], r.centralDirectoryDisk);
    PutLe16(&b[8], Field16(r.entriesOnThisDisk));
    PutLe16(&b[10], Field16(r.totalEntries));
    PutLe32(&b[12], Field32(r.centralDirectorySize));
    PutLe32(&b[16], Field32(r.centralDirectoryOffset));
    PutLe16(&b[20], r.commentLength);
    return b;
}

LocalHeader LocalHeaderFor(const CentralHeader& e) {
    LocalHeader h;
    // An AES entry (method 99) needs a reader of 5.1, and says so in both headers.
    h.versionNeeded = e.method == kMethodAes ? e.versionNeeded : kVersionNeededLocal;
    h.versionNeededHost = 0;
    h.flags = e.flags;
    h.method = e.method;
    h.time = e.time;
    h.date = e.date;
    h.crc32 = e.crc32;
    h.compressedSize = e.compressedSize;
    h.uncompressedSize = e.uncompressedSize;
    h.nameLength = e.nameLength;
    h.extraLength = e.extraLength;
    return h;
}

std::uint16_t LevelFlags(int level) {
    switch (level) {
    case 1: return 6;
    case 3: return 4;
    case 9: return 2;
    default: return 0;
    }
}

std::string MethodDisplayName(std::uint16_t method, std::uint16_t flags) {
    return platform::MethodDisplayName(method, flags);
}

std::optional<std::string_view> FindExtraBlock(std::string_view extra, std::uint16_t id) {
    auto* p = reinterpret_cast<const std::uint8_t*>(extra.data());
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        std::uint16_t blockId = GetLe16(p + at);
        std::size_t size = GetLe16(p + at + 2);
        if (at + 4 + size > extra.size()) return std::nullopt;
        if (blockId == id) return extra.substr(at + 4, size);
        at += 4 + size;
    }
    return std::nullopt;
}

std::string WithoutExtraBlock(std::string_view extra, std::uint16_t id) {
    std::string kept;
    auto* p = reinterpret_cast<const std::uint8_t*>(extra.data());
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::size_t size = 4 + std::size_t{GetLe16(p + at + 2)};
        if (at + size > extra.size()) break;
        if (GetLe16(p + at) != id) kept.append(extra, at, size);
        at += size;
    }
    kept.append(extra.substr(at));
    return kept;
}

bool EndRecordHasZip64Markers(const EndRecord& r) {
    return r.numberOfThisDisk == 0xFFFF || r.centralDirectoryDisk == 0xFFFF || r.entriesOnThisDisk == 0xFFFF ||
           r.totalEntries == 0xFFFF || r.centralDirectorySize == 0xFFFFFFFF || r.centralDirectoryOffset == 0xFFFFFFFF;
}

bool CentralHeaderNeedsZip64(const CentralHeader& h, std::string_view extra) {
    bool marker = h.compressedSize == 0xFFFFFFFF || h.uncompressedSize == 0xFFFFFFFF ||
                  h.localHeaderOffset == 0xFFFFFFFF || h.diskNumberStart == 0xFFFF;
    return marker && FindExtraBlock(extra, 0x0001).has_value();
}

}  // namespace engine
