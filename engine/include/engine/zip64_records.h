// The Zip64 records: the extended information field (0x0001) of local and
// central headers and the Zip64 end record with its locator. A value that fits
// its classic field stays there and gets no Zip64 record; a value at or above
// the field's marker goes into the Zip64 record, and the field holds the
// marker. In memory entries and end records hold their values; the Zip64
// encoding is made when records are written and undone when they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/zip_entry.h"
#include "platform/files.h"

namespace engine {

inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064B50;  // PK 6 6
inline constexpr std::size_t kZip64EndSize = 56;
// The local field: id, length and both sizes.
inline constexpr std::size_t kZip64LocalBlockSize = 20;
// What a reader must support for a record with a Zip64 field (4.5).
inline constexpr std::uint8_t kVersionNeededZip64 = 45;

// Central headers.
//
// Replaces the marked fields of a central header read from an archive by the
// values of its Zip64 field, in the field's fixed order (uncompressed size,
// compressed size, local header offset, disk number start), and takes the
// Zip64 field out of `extra` (extraLength follows). A marker without a Zip64
// field to back it stays the value it is.
void ApplyCentralZip64(CentralHeader& header, std::string& extra);
// The same for an extra field that stays as it is: true when it has a Zip64
// field, and `rest` is then the extra field without it.
bool ApplyCentralZip64(CentralHeader& header, std::string_view extra, std::string& rest);
// Whether a central header has values beyond 32 bits, which need a Zip64 field.
inline bool NeedsZip64Field(const CentralHeader& h) {
    return h.uncompressedSize >= kMarker32 || h.compressedSize >= kMarker32 || h.localHeaderOffset >= kMarker32;
}
// The Zip64 field a central header needs for its values beyond 32 bits; empty
// when every value fits.
std::string CentralZip64Block(const CentralHeader& header);
// An entry's central record as it goes into the directory: the header with
// markers, version needed 4.5 when it has a Zip64 field, the name, the extra
// field with the Zip64 field behind the others, the comment.
std::string CentralRecordBytes(const TZipEntry& entry);

// Local headers.
//
// The real sizes of a local header read from an archive: marked sizes come
// from the Zip64 field of its extra field.
void ApplyLocalZip64(LocalHeader& header, std::string_view extra);
// Whether an extra field holds a Zip64 field. A data descriptor behind the
// data of an entry whose local header has one holds 8-byte sizes.
bool HasZip64Block(std::string_view extra);
// Whether a new entry whose stored data may take up to `dataBound` bytes needs
// the Zip64 field in its local header. It is decided before the data is
// written, since the field stands in front of the data.
bool LocalNeedsZip64(std::uint64_t dataBound);
// The local Zip64 field, with both sizes.
std::string LocalZip64Block(std::uint64_t uncompressedSize, std::uint64_t compressedSize);
// A new entry's local header, name and extra field (the central one, or
// `localExtra` when the local header carries another): with `zip64` both sizes
// are marked, the version needed is 4.5 and the Zip64 field follows the extra field.
std::string LocalRecordHead(const TZipEntry& entry, bool zip64, const std::string* localExtra = nullptr);

// End records.
//
// Whether a directory needs the Zip64 end record: its count, size or offset
// does not fit the end record, or an entry's central record has a Zip64
// field (other tools then expect the Zip64 end record as well).
bool DirectoryNeedsZip64(const EndRecord& end, bool entryHasZip64Field);
// The Zip64 end record (at position `at` of the file) and its locator, which
// go in front of the end record.
std::string Zip64EndBytes(const EndRecord& end, std::uint64_t at, std::uint8_t hostSystem);
// Looks for the locator in front of the end record at `endAt` and, through it,
// for the Zip64 end record; when both are sound their values replace those of
// `end` (called for an end record with markers: values that fit are in the end
// record itself), and `recordAt` gives where the Zip64 end record was found.
// False when the archive has none (or only a damaged one). The file position
// is left anywhere.
bool ReadZip64End(HFILE file, long endAt, EndRecord& end, long* recordAt = nullptr);
// For an end record whose directory offset is marked but which has no Zip64
// end record (as Info-ZIP's zip writes a forced Zip64 archive to a pipe): the
// directory that ends right at the end record, when a central header starts
// there. False when there is none.
bool FindDirectoryBeforeEnd(HFILE file, long endAt, EndRecord& end);

}  // namespace engine
