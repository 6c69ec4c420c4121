// Recompression: every entry expanded with the old password and deflated again
// at a new level with a new password, into a new archive that then replaces
// the old one. The work is done on copies of the catalogue entries, which take
// the place of the catalogue only once the new archive is in place, so a
// failure at any step leaves the archive file and the catalogue as they were.
#include <algorithm>
#include <cerrno>
#include <optional>

#include "engine/aes_format.h"
#include "engine/expand_check.h"
#include "engine/fault_texts.h"
#include "engine/traditional_cipher.h"
#include "engine/zip64_records.h"
#include "platform/memory_file.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"
#include "platform/zip_names.h"
#include "recompress_ahead.h"
#include "write_support.h"

namespace engine {
namespace {

constexpr std::uint32_t kAttributeLabelOrDirectory = 0x18;

// A scratch file of one entry, deleted when it goes out of scope; one that
// a worker's data of no great size fills lives in memory.
class ScratchFile {
public:
    explicit ScratchFile(bool inMemory = false) {
        handle_ = inMemory ? platform::RegisterHandle(platform::MemoryFileOver(bytes_))
                           : platform::CreateTempFile(path_, "FSY");
    }
    ~ScratchFile() {
        if (handle_ != HFILE_ERROR) _lclose(handle_);
        if (!path_.empty()) platform::DeleteFile(path_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool Ok() const { return handle_ != HFILE_ERROR; }
    HFILE Handle() const { return handle_; }
    bool Rewind() const { return _llseek(handle_, 0, FILE_BEGIN) == 0; }

private:
    std::string path_;
    std::string bytes_;
    HFILE handle_ = HFILE_ERROR;
};

// Entries whose data is carried over as it is: volume labels and directories
// (also those whose attributes were lost, as after a rebuild).
bool CarriedUnchanged(const TZipEntry& entry) {
    if (entry.Central.externalAttributes & kAttributeLabelOrDirectory) return true;
    return entry.Central.uncompressedSize == 0 && !entry.DisplayName().empty() && entry.DisplayName().back() == '\\';
}

// The local name and extra field lengths, which other tools often make differ
// from the central ones; the new local header must describe the bytes copied.
// An entry now encrypted with AES ends its local extra field with the AES
// field, whose method is known only once the entry is written; one whose data
// may reach 4 GiB has a Zip64 field, whose sizes are known then too.
struct LocalLengths {
    std::uint16_t name = 0;
    std::uint16_t extra = 0;
    bool aesField = false;
    std::size_t zip64At = std::string::npos;  // where the Zip64 field starts in the extra field
};

// Takes the old Zip64 field out of a local extra field and, when `needed`,
// puts a new one behind the others (room is kept for `reserve` more bytes);
// gives where it starts, or npos.
std::size_t PlaceLocalZip64(std::string& extra, bool needed, std::size_t reserve) {
    extra = WithoutExtraBlock(extra, kZip64ExtraId);
    if (!needed) return std::string::npos;
    if (extra.size() + kZip64LocalBlockSize + reserve > 0xFFFF) extra.clear();
    const std::size_t at = extra.size();
    extra += LocalZip64Block(0, 0);
    return at;
}

bool ReadBytes(HFILE file, std::string& bytes) {
    return bytes.empty() || _hread(file, bytes.data(), static_cast<long>(bytes.size())) == static_cast<long>(bytes.size());
}

}  // namespace

bool TZipFile::Recompress(const std::string& oldPassword, const std::string& newPassword, int level) {
    if (Catalogue.Empty() || Spanned || !CatalogueValid) return false;
    Cancel = false;
    const std::size_t count = Catalogue.Count();
    auto overall = [&](const std::string& msg, std::uint64_t pos, std::uint64_t total) {
        OverallCount(msg, pos, total);
    };
    // A cancel that stopped an entry half-way is not the failure the message would name.
    auto fail = [&](const char* message) {
        if (message && !Cancel) EngineBox(ParentWindow, message, MB_OK | MB_ICONSTOP);
        Step(" ", 0, 1);
        Overall(" ", 0, 1);
        return false;
    };
    // Data that cannot be read is the archive's damage, not a full disk.
    auto unreadable = [&](const TZipEntry& entry, int error) {
        return fail(DamagedEntryText(entry.DisplayName(), ReadFaultCause(error)).c_str());
    };
    auto copyFailed = [&](const TZipEntry& entry, CopyResult result, int error) {
        return result == CopyResult::ReadFailed ? unreadable(entry, error) : fail(kDiskErrorText);
    };

    engine::Catalogue rewritten;
    rewritten.Reserve(count);
    for (std::size_t i = 0; i < count; ++i) rewritten.Append(std::make_unique<TZipEntry>(Catalogue[i]));
    std::vector<LocalLengths> lengths(count);

    // The sizes to come are unknown, so there is nothing to check room against.
    ArchiveRewrite target(*this, 0);
    if (!target.Ok()) return fail(nullptr);
    ScopedHandle archive(_lopen(ArchiveName, OF_READ));
    if (!archive.Ok()) return fail(kDiskErrorText);
    if (!CopyStub(archive.Get(), target.Handle())) return fail(kDiskErrorText);
    const HFILE a = target.Handle();
    // Entries of some size are expanded and compressed again ahead, on the
    // workers; the others, and AES entries, here.
    std::optional<RecompressAhead> ahead;
    if (Threads > 1 && count > 1) {
        ahead.emplace(Catalogue, ArchiveName, archive.Get(), oldPassword, static_cast<std::uint16_t>(level), Threads,
                      [this](std::size_t k) {
                          const TZipEntry& e = Catalogue[k];
                          return !CarriedUnchanged(e) && !AesFieldOf(e) && !UnexpandableText(e) &&
                                 e.Central.uncompressedSize <= RecompressAhead::kLargestEntry;
                      });
        if (!ahead->Ok()) ahead.reset();
    }
    // A cancel or a failure leaves nothing working on.
    struct StopAhead {
        std::optional<RecompressAhead>& ahead;
        ~StopAhead() {
            if (ahead) ahead->Stop();
        }
    } stopAhead{ahead};

    for (std::size_t i = 0; i < count; ++i) {
        if (Cancel) return fail(nullptr);
        TZipEntry& entry = rewritten[i];
        CentralHeader& c = entry.Central;
        overall("Expanding : " + std::string(entry.DisplayName()), i * 10 / 4, count * 10);

        const long newOffset = Position(a);
        if (newOffset < 0) return fail(kDiskErrorText);
        LocalHeaderBytes raw{};
        errno = 0;
        if (_llseek(archive.Get(), static_cast<long>(c.localHeaderOffset), FILE_BEGIN) !=
                static_cast<long>(c.localHeaderOffset) ||
            _hread(archive.Get(), raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size()))
            return unreadable(entry, errno);
        const LocalHeader local = ParseLocalHeader(raw);
        if (local.signature != kLocalHeaderSignature)
            return fail(DamagedEntryText(entry.DisplayName(), MissingLocalHeaderCause()).c_str());
        std::string localName(local.nameLength, '\0'), localExtra(local.extraLength, '\0');
        errno = 0;
        if (!ReadBytes(archive.Get(), localName) || !ReadBytes(archive.Get(), localExtra))
            return unreadable(entry, errno);
        // The record's header, name and extra field, once the entry's encryption is known.
        auto writeHead = [&](bool aesField, std::size_t zip64At) {
            lengths[i] = {local.nameLength, static_cast<std::uint16_t>(localExtra.size()), aesField, zip64At};
            return _hwrite(a, raw.data(), static_cast<long>(raw.size())) == static_cast<long>(raw.size()) &&
                   _hwrite(a, localName.data(), static_cast<long>(localName.size())) ==
                       static_cast<long>(localName.size()) &&
                   _hwrite(a, localExtra.data(), static_cast<long>(localExtra.size())) ==
                       static_cast<long>(localExtra.size());
        };
        c.localHeaderOffset = static_cast<std::uint64_t>(newOffset);
        // No descriptor is written: the sizes go into the local header.
        c.flags &= static_cast<std::uint16_t>(~kFlagDescriptor);

        if (CarriedUnchanged(entry)) {
            const std::size_t zip64At =
                PlaceLocalZip64(localExtra, LocalNeedsZip64(std::max(c.compressedSize, c.uncompressedSize)), 0);
            if (!writeHead(false, zip64At)) return fail(kDiskErrorText);
            errno = 0;
            if (CopyResult r = CopyBytes(archive.Get(), a, c.compressedSize, CopyBuffer); r != CopyResult::Ok)
                return copyFailed(entry, r, errno);
            overall("Recompressing : " + std::string(entry.DisplayName()), i * 10 / 4 + 1, count * 10);
            continue;
        }

        // Only data expanded whole and checked is written anew: an entry that
        // cannot be expanded would otherwise become an empty stream.
        if (auto refusal = UnexpandableText(entry)) return fail(refusal->c_str());
        // Sizes, method and CRC come from the central directory: a local header
        // written with a data descriptor holds zeros there.
        // An entry a worker expanded comes with the reports and faults of that expansion.
        AheadRecompression* const worked = ahead ? ahead->Take(i) : nullptr;
        ScratchFile expanded(worked != nullptr);
        if (!expanded.Ok()) return fail(kDiskErrorText);
        std::uint32_t crc = 0;
        HFILE source = archive.Get();
        RecompressExpansion fromWorker;
        if (worked) {
            bool shown = false;
            fromWorker = worked->TakeExpansion(
                [this] { return Cancel; },
                [&](const std::uint8_t* data, std::size_t n) {
                    if (_hwrite(expanded.Handle(), data, static_cast<long>(n)) == static_cast<long>(n)) return true;
                    if (!shown) EngineBox(ParentWindow, "Temporary Disk full !", MB_OK | MB_ICONSTOP);
                    shown = true;
                    return false;
                },
                [&](std::uint16_t percent) {
                    Step("", percent, 100);
                    return !Cancel;
                });
        }
        // AES entries: decrypted and authenticated on the way (aes_expand.cpp).
        AesCheck aesCheck = AesCheck::Sound;
        bool ok = false;
        if (fromWorker.done) {
            Dialog->LastTransfer = fromWorker.faults;
            LastDecode = fromWorker.decode;
            crc = fromWorker.crc;
            ok = fromWorker.expanded && !fromWorker.stopped && !fromWorker.faults.writeShort;
        } else {
            ok = AesFieldOf(entry) ? ExpandAes(source, expanded.Handle(), entry, crc, oldPassword, aesCheck)
                                   : Expand(source, expanded.Handle(), c.compressedSize, c.uncompressedSize,
                                            c.method, c.flags, crc, oldPassword);
        }
        if (Dialog->LastTransfer.readShort) return unreadable(entry, Dialog->LastTransfer.readError);
        if (aesCheck == AesCheck::WrongPassword)
            return fail(("Wrong password for : " + SlashedName(entry.DisplayName()) + " !").c_str());
        if (aesCheck == AesCheck::AuthenticationFailed)
            return fail(DamagedEntryText(entry.DisplayName(), "Authentication failed").c_str());
        // Data that cannot be expanded is as damaged as data with a wrong CRC.
        if (!ok || (StoresCrc(entry) && crc != c.crc32))
            return fail(("CRC error !\r\n\r\n" + SlashedName(entry.DisplayName())).c_str());
        // An AE-2 entry has no CRC: its code proves the data, the size that all of it came out.
        if (const long size = Position(expanded.Handle()); size != static_cast<long>(c.uncompressedSize))
            return fail(DamagedEntryText(entry.DisplayName(), ExpandedSizeCause(size, c.uncompressedSize)).c_str());
        c.crc32 = crc;
        // The new encryption decides the AES field, in the central and the local extra field.
        DropAesField(entry);
        ChooseEncryption(entry, newPassword);
        localExtra = WithoutExtraBlock(localExtra, kAesExtraId);
        // Stored with its encryption, the data takes no more than this.
        const std::uint64_t h = newPassword.empty() ? 0 : EncryptionOverhead(entry);
        const std::size_t zip64At = PlaceLocalZip64(localExtra, LocalNeedsZip64(c.uncompressedSize + h),
                                                    IsAesEntry(entry) ? kAesExtraBlockSize : 0);
        if (IsAesEntry(entry)) {
            if (localExtra.size() + kAesExtraBlockSize > 0xFFFF) localExtra.clear();
            localExtra += AesFieldBlock(AesField{});
        }

        if (!expanded.Rewind()) return fail(kDiskErrorText);
        ScratchFile packed(fromWorker.done);
        if (!packed.Ok()) return fail(kDiskErrorText);
        overall("Deflating : " + std::string(entry.DisplayName()), i * 10 / 4, count * 10);

        // A name stored as UTF-8 keeps its mark; everything else is rebuilt.
        const std::uint16_t keep = c.flags & platform::ZIP_FLAG_UTF8;
        const std::uint16_t encrypted = newPassword.empty() ? 0 : kFlagEncrypted;
        c.flags = static_cast<std::uint16_t>(keep | encrypted | LevelFlags(level));
        c.method = kMethodDeflated;
        std::uint16_t attributes = c.internalAttributes;
        std::uint64_t packedSize = 0;
        std::uint32_t packedCrc = 0;
        std::uint64_t read = 0;
        const bool deflated =
            fromWorker.done
                ? DeflateAhead(entry, newPassword, attributes, packedSize, packedCrc, packed.Handle(),
                               [&](CompressSink& sink) { return worked->TakeStream(sink); }, read)
                : Deflate(entry, newPassword, level, attributes, c.uncompressedSize, packedSize, packedCrc,
                          packed.Handle(), expanded.Handle());
        if (!deflated || packedCrc != crc) return fail("Error packing file !");
        c.internalAttributes = attributes;
        if (!writeHead(IsAesEntry(entry), zip64At)) return fail(kDiskErrorText);

        if (h + c.uncompressedSize < packedSize) {
            // Stored is smaller (a tie keeps the deflated data).
            c.method = kMethodStored;
            c.flags = static_cast<std::uint16_t>(keep | encrypted);
            c.compressedSize = c.uncompressedSize;
            if (!expanded.Rewind()) return fail(kDiskErrorText);
            if (encrypted) {
                if (!EncryptEntryData(entry, expanded.Handle(), a, c.uncompressedSize, crc, newPassword))
                    return fail(kDiskErrorText);
                c.compressedSize += h;
            } else if (CopyBytes(expanded.Handle(), a, c.uncompressedSize, CopyBuffer) != CopyResult::Ok) {
                return fail(kDiskErrorText);
            }
        } else {
            c.compressedSize = packedSize;
            if (!packed.Rewind() || CopyBytes(packed.Handle(), a, packedSize, CopyBuffer) != CopyResult::Ok)
                return fail(kDiskErrorText);
        }
        SealAesEntry(entry);
        overall("Recompressing : " + std::string(entry.DisplayName()), i * 10 / 4 + 1, count * 10);
    }
    archive.Reset();

    const long end = Position(a);
    Step("Updating local headers...", 0, 1);
    for (std::size_t i = 0; i < count; ++i) {
        const CentralHeader& c = rewritten[i].Central;
        LocalHeader header = LocalHeaderFor(c);
        header.nameLength = lengths[i].name;
        header.extraLength = lengths[i].extra;
        if (lengths[i].zip64At != std::string::npos) {
            header.compressedSize = header.uncompressedSize = kMarker32;
            header.versionNeeded = std::max(header.versionNeeded, kVersionNeededZip64);
        }
        auto bytes = SerializeLocalHeader(header);
        const long at = static_cast<long>(c.localHeaderOffset);
        if (_llseek(a, at, FILE_BEGIN) != at ||
            _hwrite(a, bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()))
            return fail(kDiskErrorText);
        if (lengths[i].zip64At != std::string::npos) {
            const std::string block = LocalZip64Block(c.uncompressedSize, c.compressedSize);
            const long fieldAt = at + static_cast<long>(kLocalHeaderSize + lengths[i].name + lengths[i].zip64At);
            if (_llseek(a, fieldAt, FILE_BEGIN) != fieldAt ||
                _hwrite(a, block.data(), static_cast<long>(block.size())) != static_cast<long>(block.size()))
                return fail(kDiskErrorText);
        }
        if (auto field = lengths[i].aesField ? AesFieldOf(rewritten[i]) : std::nullopt) {
            const std::string block = AesFieldBlock(*field);
            const long fieldAt = at + static_cast<long>(kLocalHeaderSize + lengths[i].name + lengths[i].extra -
                                                        kAesExtraBlockSize);
            if (_llseek(a, fieldAt, FILE_BEGIN) != fieldAt ||
                _hwrite(a, block.data(), static_cast<long>(block.size())) != static_cast<long>(block.size()))
                return fail(kDiskErrorText);
        }
        StepCount("Updating local headers...", i + 1, count);
    }
    Overall("", 50, 100);

    engine::EndRecord record = EndRecord;
    if (end < 0 || _llseek(a, end, FILE_BEGIN) != end) return fail(kDiskErrorText);
    record.centralDirectoryOffset = static_cast<std::uint64_t>(end);
    if (!WriteDirectoryTo(*this, a, rewritten, record)) return fail(kDiskErrorText);
    Step(" ", 0, 1);
    Overall("", 75, 100);

    bool result = CommitRewrite(rewritten, record, target);
    Overall("", 100, 100);
    Overall("", 0, 1);
    return result;
}

}  // namespace engine
