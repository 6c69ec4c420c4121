// The texts of read, write and self-overwrite faults, in one place.
#include "engine/fault_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

std::string SlashedName(std::string entryName) {
    std::replace(entryName.begin(), entryName.end(), '\\', '/');
    return entryName;
}

std::string DamagedEntryText(const std::string& entryName, const std::string& cause) {
    return "Damaged entry : " + SlashedName(entryName) + "\r\n\r\n" + cause + " !";
}

std::string OverlongNameText(const std::string& entryName) {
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
