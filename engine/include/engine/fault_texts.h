// The engine's own texts for faults its classic messages do not name: data of
// an entry that cannot be read, an output that the target cannot take, an
// entry that would overwrite the archive being read. Every text names the
// entry or file and the cause.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// An entry's name as messages show it: "/" between its parts.
std::string SlashedName(std::string_view entryName);

// "Damaged entry : NAME\r\n\r\nCAUSE !" (NAME with "/" separators).
std::string DamagedEntryText(std::string_view entryName, const std::string& cause);
// The cause of a read that fell short: `error` is errno, 0 when the archive
// simply ended before the entry's data did.
std::string ReadFaultCause(int error);
// A stored entry whose compressed and uncompressed sizes disagree.
std::string StoredSizeCause();
// An entry whose offset leads to no local header.
std::string MissingLocalHeaderCause();
// Data that expanded to `got` bytes where the entry gives `expected`.
std::string ExpandedSizeCause(std::uint64_t got, std::uint64_t expected);
// The cause for a member the decompression library did not expand whole
// (`result` one of its VELUNPACK_* faults), with the entry's sizes.
std::string DecodeFaultCause(std::int16_t result, std::uint64_t uncompressedSize, std::uint64_t compressedSize);
// "Not enough memory for : NAME\r\n\r\nExpanding it needs N MiB of memory, more
// than is available !" for a member whose window is more than can be given (0:
// the amount is unknown).
std::string MemoryNeededText(std::string_view entryName, std::uint32_t mebibytes);

// "Error writing : \r\nTARGET\r\n\r\nCAUSE !" for errno `error`.
std::string WriteFaultText(const std::string& target, int error);
// True for the errors after which no further output can be written either.
bool TargetIsFull(int error);

// "Not extracted : \r\nTARGET\r\n\r\nThis file is the archive being read !"
std::string ArchiveItselfText(const std::string& target);

// "Not extracted : \r\nNAME\r\n\r\nA part of this name is longer than the 255
// bytes a file name can have here !" (NAME with "/" separators).
std::string OverlongNameText(std::string_view entryName);

// "Disk #N was not given : the archive was not read to its end !" for the
// diskette `disk` (0-based) whose prompt was cancelled.
std::string DiskNotGivenText(std::uint16_t disk);

// An entry whose name holds a NUL byte, which no host name can: "Name cut at
// its NUL byte : \r\nNAME\r\n\r\nExtracted as : TARGET !" once it was written
// under the name before the NUL, or "Not extracted : \r\nNAME\r\n\r\nNothing
// of this name comes before its NUL byte !" (NAME with "/" separators and the
// NUL shown as \0).
std::string NameCutAtNulText(std::string_view entryName, const std::string& target);
std::string NameEmptyBeforeNulText(std::string_view entryName);
// "Not extracted : \r\nNAME\r\n\r\nA diskette has no name for it !" for an
// entry whose name leaves nothing an 8.3 name can be made of ("...").
std::string NoDisketteNameText(std::string_view entryName);
// "Not extracted : \r\nNAME\r\n\r\nOn the diskette its name would be TARGET,
// which OTHER took !" for an entry whose name, cut to 8.3, is that of a file
// another entry of the same extraction wrote (NAME and OTHER with "/").
std::string DisketteNameTakenText(std::string_view entryName, const std::string& target, std::string_view holder);

// Appended to a damage report that asks whether to stop.
inline constexpr const char* kCancelProcessingQuestion = "\r\n\r\nCancel processing ?";

}  // namespace engine
