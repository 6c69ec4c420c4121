// The layout of a ZIP archive that may sit behind a program: the end record,
// the central directory and where each entry's data lies. Shared by the
// converter, which moves archives in front of and away from a program, and by
// the self-extracting programs, which read the archive appended to themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sfx {

// Random access to the bytes of one file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // True when all `size` bytes at `offset` were read.
    virtual bool ReadAt(std::uint64_t offset, void* data, std::size_t size) = 0;
};

inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kEncryptionHeaderSize = 12;

// Where the offsets sit inside the records.
inline constexpr std::size_t kCentralHeaderOffsetField = 42;
inline constexpr std::size_t kEndRecordOffsetField = 16;

// A stored offset (of a local header, of the central directory, of the Zip64
// end record): where its field lies in the file and how wide it is, for
// rewriting it in place when the archive moves.
struct OffsetField {
    std::uint64_t at = 0;
    std::uint8_t width = 0;  // 4 or 8 bytes; 0: no such field
    std::uint64_t stored = 0;
};

// One central directory entry, field by field (sizes, offset and disk from
// its Zip64 field where the header holds the escape value), with where it
// lies in the file.
struct Entry {
    std::uint8_t versionMadeBy = 0;
    std::uint8_t hostSystem = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t diskStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    OffsetField localOffset;  // as stored
    std::string name;         // stored bytes
    std::string extra;
    std::string comment;

    std::uint64_t headerAt = 0;  // the central header
    std::uint64_t localAt = 0;   // the local header
    std::uint64_t dataAt = 0;    // the first byte of the data

    bool Encrypted() const { return (flags & 1) != 0; }
    // A name ending in a separator is a folder.
    bool IsDirectory() const;
    bool IsVolumeLabel() const { return (externalAttributes & 0x08) != 0 && size == 0; }
    // A symbolic link made on Unix: its data is the link's target.
    bool IsSymbolicLink() const;
};

struct Layout {
    std::uint64_t endRecordAt = 0;
    // The Zip64 end record and its locator, when the archive has them: the
    // counts, size and offset below are then the record's.
    bool zip64 = false;
    std::uint64_t zip64RecordAt = 0;
    OffsetField zip64RecordOffset;  // in the locator
    std::uint64_t entryCount = 0;
    std::uint64_t directorySize = 0;
    // The directory's offset as stored: in the end record unless it holds the
    // escape value, and in the Zip64 end record.
    OffsetField directoryOffset;
    OffsetField zip64DirectoryOffset;
    std::string comment;

    std::uint64_t directoryAt = 0;  // where the central directory really starts
    // What every stored offset lacks: 0 when offsets count from the start of the
    // file, the program's length when a program was put in front of an archive
    // without adjusting them.
    std::int64_t shift = 0;
    // The first byte of the ZIP data; whatever lies before it is a program.
    std::uint64_t archiveStart = 0;
    std::vector<Entry> entries;
};

enum class LayoutError {
    kNone,
    kUnreadable,         // the file could not be read
    kNoEndRecord,        // no end of central directory record
    kSpanned,            // a part of a multi-disk set
    kZip64Damaged,       // the Zip64 end record is missing or not what its locator says
    kDirectoryDamaged,   // the central directory is not where or what the end record says
    kZip64FieldMissing,  // a central header holds the escape value without the Zip64 field
    kLocalHeaderDamaged, // an entry's local header is missing or cut short
    kDataOutside,        // an entry's data runs past the archive data
};

struct LayoutResult {
    LayoutError error = LayoutError::kNone;
    std::size_t entry = 0;  // the entry concerned, for the entry errors
    bool ok() const { return error == LayoutError::kNone; }
};

// Reads and checks the whole layout. Every size is checked against the file
// before anything is allocated, so a hostile file costs at most its own size.
LayoutResult ReadLayout(ByteSource& source, Layout& layout);

// The reason as a sentence fragment ("the archive is damaged (...)"), naming
// the entry of `layout` concerned where there is one.
std::string DescribeLayoutError(const LayoutResult& result, const Layout& layout);

// The four signatures, put together at run time (see zip_layout.cpp).
std::uint32_t LocalHeaderSignature();
std::uint32_t CentralHeaderSignature();
std::uint32_t EndRecordSignature();

// The modification time of the extended time stamp field, else of the NTFS
// field, when the entry has one (seconds since 1970, UTC).
std::optional<std::int64_t> ExtendedModificationTime(const Entry& entry);

// The method's display name ("Stored", "Deflated(N)", ...).
const char* MethodName(std::uint16_t method, std::uint16_t flags);

std::uint16_t Le16(const std::uint8_t* p);
std::uint32_t Le32(const std::uint8_t* p);
std::uint64_t Le64(const std::uint8_t* p);
void PutLe32(std::uint8_t* p, std::uint32_t value);

}  // namespace sfx

namespace sfx {

// The entry's name as text: UTF-8, from CP437 or the Unicode path field where
// the archive says so.
std::string DecodedName(const Entry& entry);
// The name a file made of the entry takes: the decoded name; where a name may
// be any bytes (`anyBytes`, POSIX), a name made on Unix in another character
// set than UTF-8 keeps its creator's bytes.
std::string FileNameOf(const Entry& entry, bool anyBytes);
// The entry's name as text (UTF-8, from CP437 or the Unicode path field where
// the archive says so), with control characters shown as "?" so that a name
// cannot drive the terminal it is printed on.
std::string DisplayName(const Entry& entry);
// The archive comment as printable text (line ends kept).
std::string DisplayComment(const Layout& layout);

// The two self-extracting programs: the full one lists, tests and extracts
// every classic method and deflate64; the junior one extracts stored and
// deflated entries into the current folder.
enum class StubForm { kFull, kJunior };

// True when that program can expand the entry (neither takes strong encryption).
bool EntryExpandable(const Entry& entry, StubForm form);

}  // namespace sfx
