// The texts of read, write and self-overwrite faults, in one place.
#include "engine/fault_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "velunpack/velunpack.h"

namespace engine {

std::string SlashedName(std::string_view entryName) {
    std::string name(entryName);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string DamagedEntryText(std::string_view entryName, const std::string& cause) {
    return "Damaged entry : " + SlashedName(entryName) + "\r\n\r\n" + cause + " !";
}

std::string OverlongNameText(std::string_view entryName) {
    return "Not extracted : \r\n" + SlashedName(entryName) +
           "\r\n\r\nA part of this name is longer than the 255 bytes a file name can have here !";
}

std::string ReadFaultCause(int error) {
    if (error == 0) return "The archive ends inside the data of this entry";
    return std::string("Read error : ") + std::strerror(error);
}

std::string StoredSizeCause() { return "Stored data and file size differ"; }

std::string MissingLocalHeaderCause() { return "No local header where the central directory puts this entry"; }

std::string ExpandedSizeCause(std::uint64_t got, std::uint64_t expected) {
    return "The data expands to " + std::to_string(got) + " bytes, the entry gives " + std::to_string(expected);
}

std::string DecodeFaultCause(std::int16_t result, std::uint64_t uncompressedSize, std::uint64_t compressedSize) {
    switch (result) {
    case VELUNPACK_DATA_ENDED: return "The compressed data ends before its stream is complete";
    case VELUNPACK_SHORT_OUTPUT:
        return "The data expands to less than the size of " + std::to_string(uncompressedSize) + " bytes";
    case VELUNPACK_LONG_OUTPUT:
        return "The data expands to more than the size of " + std::to_string(uncompressedSize) + " bytes";
    case VELUNPACK_DATA_LEFT:
        return "The compressed stream ends before its size of " + std::to_string(compressedSize) + " bytes";
    case VELUNPACK_UNKNOWN_METHOD: return "The compression method is unknown";
    case VELUNPACK_NOTHING_DONE: return "The data could not be expanded";
    default: return "The compressed data is invalid";
    }
}

std::string MemoryNeededText(std::string_view entryName, std::uint32_t mebibytes) {
    const std::string amount = mebibytes ? std::to_string(mebibytes) + " MiB of memory" : "more memory";
    return "Not enough memory for : " + SlashedName(entryName) + "\r\n\r\nExpanding it needs " + amount +
           ", more than is available !";
}

std::string DiskNotGivenText(std::uint16_t disk) {
    return "Disk #" + std::to_string(disk + 1) + " was not given : the archive was not read to its end !";
}

namespace {

// The name as the messages show it: "/" separators and every NUL byte as \0.
std::string NameWithNulShown(std::string_view entryName) {
    std::string shown;
    for (char c : SlashedName(entryName)) {
        if (c == '\0') shown += "\\0";
        else shown += c;
    }
    return shown;
}

}  // namespace

std::string NameCutAtNulText(std::string_view entryName, const std::string& target) {
    return "Name cut at its NUL byte : \r\n" + NameWithNulShown(entryName) + "\r\n\r\nExtracted as : " + target + " !";
}

std::string NameEmptyBeforeNulText(std::string_view entryName) {
    return "Not extracted : \r\n" + NameWithNulShown(entryName) +
           "\r\n\r\nNothing of this name comes before its NUL byte !";
}

std::string NoDisketteNameText(std::string_view entryName) {
    return "Not extracted : \r\n" + SlashedName(entryName) + "\r\n\r\nA diskette has no name for it !";
}

std::string DisketteNameTakenText(std::string_view entryName, const std::string& target, std::string_view holder) {
    return "Not extracted : \r\n" + SlashedName(entryName) + "\r\n\r\nOn the diskette its name would be " + target +
           ", which " + SlashedName(holder) + " took !";
}

bool TargetIsFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::string WriteFaultText(const std::string& target, int error) {
    std::string cause;
    switch (error) {
    case ENOSPC: cause = "The target disk is full"; break;
    case EDQUOT: cause = "The disk quota of the target is used up"; break;
    case EFBIG: cause = "The file is too large for the target"; break;
    default: cause = std::strerror(error ? error : EIO); break;
    }
    return "Error writing : \r\n" + target + "\r\n\r\n" + cause + " !";
}

std::string ArchiveItselfText(const std::string& target) {
    return "Not extracted : \r\n" + target + "\r\n\r\nThis file is the archive being read !";
}

}  // namespace engine
