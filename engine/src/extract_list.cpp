// ExtractList: extracting or testing a list of entries, one at a time.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "engine/aes_format.h"
#include "engine/byte_order.h"
#include "engine/codec_bridge.h"
#include "engine/expand_check.h"
#include "engine/fault_texts.h"
#include "engine/file_list.h"
#include "engine/output_file.h"
#include "engine/password_check.h"
#include "engine/safe_target.h"
#include "engine/zip_file.h"
#include "expand_ahead.h"
#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/msgbox.h"
#include "platform/memory_file.h"
#include "platform/zip_names.h"
#include "write_support.h"

namespace engine {
namespace {

constexpr std::uint32_t kEncryptionHeaderSize = 12;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixDirectory = 0040000;
const char kUnableToOpen[] = "Unable to open File !";
const char kNoLocalHeader[] = "Zip Format error : Local Header not found !";
const char kErrorOpening[] = "Error openening : \r\n";

// "Testing : NAME..." into `text`, whose buffer serves every entry of a list;
// with `slashes` the name's "\\" become "/".
const std::string& EntryStatusText(std::string& text, std::string_view prefix, std::string_view name, bool slashes) {
    text.assign(prefix).append(name);
    if (slashes && name.find('\\') != std::string_view::npos)
        std::replace(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()), text.end(), '\\', '/');
    return text.append("...");
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A folder: a name ending in "\", or (as archives made on MS-DOS have them)
// an entry without data marked as a folder by its attributes alone; an entry
// made on Unix says so in its mode when it records one.
bool IsFolderEntry(const TZipEntry& entry) {
    if (!entry.DisplayName().empty() && entry.DisplayName().back() == '\\') return true;
    if (entry.Central.uncompressedSize != 0 || entry.IsVolumeLabel()) return false;
    const std::uint32_t type = (entry.Central.externalAttributes >> 16) & kUnixTypeMask;
    if (entry.Central.hostSystem == platform::ZIP_HOST_UNIX && type != 0) return type == kUnixDirectory;
    return (entry.Central.externalAttributes & platform::FA_DIRECTORY) != 0;
}

// Volume labels belong to diskette media: on a diskette drive the label
// (given in its search form, "PKBACK#.001") is created in the root directory,
// as volume label and archive (0x28). A host directory has none, so there the
// answer changes nothing; neither does it on a diskette that has a label
// already, which keeps it, as a create of a second label fails.
void WriteVolumeLabel(const std::string& targetDir, const std::string& label) {
    const std::string drivePart = DrivePartOf(targetDir);
    if (drivePart.size() < 2 || drivePart[1] != ':') return;
    const std::string root = drivePart.substr(0, 2) + "\\";
    if (platform::IsDisketteRoot(root)) platform::CreateVolumeLabel(root, label);
}

// A folder made for an entry, given its time and mode once every file below
// it is in place (writing them changes the folder's time).
struct MadeFolder {
    std::string root;
    std::string path;
    const TZipEntry* entry;
};

// The state of one run over a work list.
class ListRun {
public:
    ListRun(TZipFile& zip, HWND window, std::string& password, std::size_t maxLength, bool testOnly)
        : zip_(zip), window_(window), password_(password), maxLength_(maxLength), testOnly_(testOnly) {}
    ~ListRun() {
        CloseArchive();
        StampFolders();
    }

    enum class Outcome { Next, Stop, StopQuietly };

    bool OpenArchive() {
        archive_ = TZipFile::OpenForReading(zip_.DiskFileName(zip_.CurrentDisk));
        if (archive_ == HFILE_ERROR) return false;
        archiveId_ = platform::HostIdentityOf(archive_);
        archiveLength_ = platform::FileLength(archive_);
        return true;
    }
    void CloseArchive() {
        if (archive_ != HFILE_ERROR) _lclose(archive_);
        archive_ = HFILE_ERROR;
    }
    bool AllSound() const { return allSound_; }
    // The entries of `list` are expanded ahead on up to `workers` threads,
    // when the archive allows: one for each megabyte of data, as threads cost
    // more than they bring to a few small entries; none when the entries
    // hold a few hundred bytes each, whose hand-over costs more than expanding them.
    void UseWorkers(const ExtractWorkList& list, unsigned workers) {
        constexpr std::uint64_t kBytesPerWorker = 1u << 20;
        constexpr std::uint64_t kLeastAverage = 512;
        std::uint64_t data = 0, expanded = 0;
        for (const ExtractItem& item : list) {
            if (!zip_.Catalogue.Valid(item.Index)) continue;
            const CentralHeader& c = zip_.Catalogue[item.Index].Central;
            data += c.compressedSize;
            expanded += c.uncompressedSize;
        }
        if (expanded < kLeastAverage * list.size()) return;
        const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(workers, std::max<std::uint64_t>(1, data / kBytesPerWorker)));
        ahead_ = std::make_unique<ExpandAhead>(zip_, list, testOnly_, wanted, archiveId_);
        if (!ahead_->Ok()) ahead_.reset();
    }
    // A cancel or a failure stops the workers before the run ends.
    void StopWorkers() {
        if (ahead_) ahead_->Stop();
    }

    // Item `position` of the list.
    Outcome Process(const ExtractItem& item, std::size_t position);

private:
    Outcome MakeFolder(const ExtractItem& item, const TZipEntry& entry, const std::string& title);
    Outcome ExpandEntry(const ExtractItem& item, std::size_t position, const std::string& title);
    // Expand's part for an entry a worker expanded: its output to `output`
    // (nothing for a test), its progress, its faults in LastTransfer.
    bool DrainAhead(AheadMember& ahead, HFILE output, std::uint32_t& crc);
    // Reads the local header and skips its name and extra field; nothing when
    // there is none. Gives the position of the entry's data.
    std::optional<std::uint64_t> SkipLocalHeader(const TZipEntry& entry);
    // A damage report that asks whether to stop; the list then fails.
    Outcome Damaged(std::string_view entryName, const std::string& cause);
    // The output could not be written: a full target, or a broken stream the
    // caller gave, ends the list.
    Outcome WriteFailed(const std::string& target, int error, bool toHandle);
    Outcome CannotCreate(const std::string& text) {
        zip_.EngineBox(nullptr, text, MB_OK);
        allSound_ = false;
        return Outcome::Next;
    }
    void StampFolders();

    TZipFile& zip_;
    HWND window_;
    std::string& password_;
    std::size_t maxLength_;
    bool testOnly_;
    HFILE archive_ = HFILE_ERROR;
    std::optional<platform::HostFileId> archiveId_;
    long archiveLength_ = -1;
    bool allSound_ = true;
    std::vector<std::uint8_t> skip_;
    std::vector<MadeFolder> folders_;
    std::unique_ptr<ExpandAhead> ahead_;
    std::string status_;
};

ListRun::Outcome ListRun::Process(const ExtractItem& item, std::size_t position) {
    const std::size_t index = item.Index;
    if (!zip_.Catalogue.Valid(index)) return Outcome::Next;
    const TZipEntry& entry = zip_.Catalogue[index];
    // The title without a drive prefix a name of another system may carry
    // ("D:x"); a test only asks whether there is one.
    const std::string title = testOnly_ ? std::string() : RelativeArchiveTitle(HostNameOf(entry));
    // The bytes go to a handle the caller opened (standard output) instead of a file.
    const bool toHandle = !testOnly_ && item.Output > 0;
    if (IsFolderEntry(entry)) return testOnly_ || toHandle ? Outcome::Next : MakeFolder(item, entry, title);
    if (testOnly_ ? !HasRelativeTitle(entry.DisplayName()) : title.empty()) return Outcome::Next;

    if (zip_.Spanned && zip_.CurrentDisk != entry.Central.diskNumberStart) {
        CloseArchive();
        // A cancelled prompt ends quietly; a diskette or piece that cannot be had fails.
        if (!zip_.AskDisk(window_, zip_.ArchiveDrive(), entry.Central.diskNumberStart, true, false))
            return zip_.Cancel ? Outcome::StopQuietly : Outcome::Stop;
        zip_.CurrentDisk = entry.Central.diskNumberStart;
        if (!OpenArchive()) {
            zip_.EngineBox(window_, kUnableToOpen, MB_OK);
            return Outcome::Stop;
        }
    }

    if (entry.IsVolumeLabel()) {
        if (!testOnly_ && !toHandle &&
            zip_.EngineBox(nullptr, "Write volume ID : \"" + title + "\" ?", MB_YESNO | MB_ICONQUESTION) == IDYES)
            WriteVolumeLabel(item.TargetDir, title);
        return Outcome::Next;
    }

    if (auto refusal = UnexpandableText(entry)) {
        zip_.EngineBox(window_, *refusal, MB_OK | MB_ICONSTOP);
        allSound_ = false;
        return Outcome::Next;
    }
    return ExpandEntry(item, position, title);
}

ListRun::Outcome ListRun::MakeFolder(const ExtractItem& item, const TZipEntry& entry, const std::string& title) {
    const std::string root = item.Root.empty() ? item.TargetDir : item.Root;
    // Below a root, "NAME/" is TargetDir itself. Otherwise the folder goes into
    // TargetDir as a file would: under its own title ("NAME/" as "NAME").
    std::string name = title;
    if (name.empty() && item.Root.empty()) {
        std::string relative = RelativeArchivePath(HostNameOf(entry));
        while (!relative.empty() && relative.back() == '\\') relative.pop_back();
        name = TitleOf(relative);
        if (name.empty()) return Outcome::Next;
    }
    const std::string dir = WithoutTrailingSlashes(item.TargetDir);
    if (!name.empty() && !IsSafeTitle(name)) return CannotCreate(kErrorOpening + dir + "/" + name);
    const std::optional<std::string> placed = TargetPathIn(dir, name);
    if (!placed) return CannotCreate(NoDisketteNameText(entry.DisplayName()));
    const std::string path = IsDisketteTarget(*placed) ? *placed : WithoutTrailingSlashes(*placed);
    if (HasOverlongComponent(path)) return CannotCreate(OverlongNameText(entry.DisplayName()));
    // The folder the user chose is not the entry's to stamp.
    if (path == TargetPathIn(WithoutTrailingSlashes(root), {})) return Outcome::Next;
    if (!StaysBelowTarget(root, path) || !MakeTargetDirectory(root, path)) return CannotCreate(kErrorOpening + path);
    // A diskette folder keeps the time of its making, as DOS gives it.
    if (!IsDisketteTarget(path)) folders_.push_back({root, path, &entry});
    return Outcome::Next;
}

std::optional<std::uint64_t> ListRun::SkipLocalHeader(const TZipEntry& entry) {
    std::uint8_t local[kLocalHeaderSize];
    if (_llseek(archive_, static_cast<long>(entry.Central.localHeaderOffset), FILE_BEGIN) < 0 ||
        zip_.SpanRead(archive_, local, kLocalHeaderSize) != static_cast<long>(kLocalHeaderSize) ||
        GetLe32(local) != kLocalHeaderSignature)
        return std::nullopt;
    const std::size_t skipBytes = std::size_t{GetLe16(local + 26)} + GetLe16(local + 28);
    skip_.resize(skipBytes);
    if (skipBytes != 0 &&
        zip_.SpanRead(archive_, skip_.data(), static_cast<long>(skipBytes)) != static_cast<long>(skipBytes))
        return std::nullopt;
    return std::uint64_t{entry.Central.localHeaderOffset} + kLocalHeaderSize + skipBytes;
}

ListRun::Outcome ListRun::Damaged(std::string_view entryName, const std::string& cause) {
    allSound_ = false;
    const int answer = zip_.EngineBox(window_, DamagedEntryText(entryName, cause) + kCancelProcessingQuestion,
                                      MB_YESNO | MB_ICONSTOP);
    return answer == IDYES ? Outcome::Stop : Outcome::Next;
}

ListRun::Outcome ListRun::WriteFailed(const std::string& target, int error, bool toHandle) {
    allSound_ = false;
    zip_.EngineBox(window_, WriteFaultText(target, error), MB_OK | MB_ICONSTOP);
    return toHandle || TargetIsFull(error) ? Outcome::Stop : Outcome::Next;
}

// The block handlers' part on the main thread: the output file's writes and the gauge.
class OutputSink : public AheadSink {
public:
    OutputSink(TZipFile& zip, HFILE output) : zip_(zip), output_(output) {}
    bool Write(const std::uint8_t* data, std::size_t count) override {
        errno = 0;
        if (_hwrite(output_, data, static_cast<long>(count)) == static_cast<long>(count)) return true;
        faults.writeShort = true;
        faults.writeError = errno ? errno : ENOSPC;
        return false;
    }
    bool Progress(std::uint16_t percent) override {
        zip_.Step("", percent, 100);
        return !zip_.Cancel;
    }
    bool Stopped() const override { return zip_.Cancel; }
    TransferFaults faults;

private:
    TZipFile& zip_;
    HFILE output_;
};

bool ListRun::DrainAhead(AheadMember& ahead, HFILE output, std::uint32_t& crc) {
    OutputSink sink(zip_, output);
    const AheadResult result = ahead.Drain(sink);
    TransferFaults& faults = zip_.Dialog->LastTransfer;
    faults = result.faults;
    faults.writeShort = sink.faults.writeShort;
    faults.writeError = sink.faults.writeError;
    zip_.LastDecode = result.decode;
    crc = result.crc;
    // A short write stops the library, whose result then says so.
    if (sink.faults.writeShort) zip_.LastDecode.result = VELUNPACK_SHORT_WRITE;
    return !result.stopped && result.expanded && !sink.faults.writeShort;
}

ListRun::Outcome ListRun::ExpandEntry(const ExtractItem& item, std::size_t position, const std::string& title) {
    const std::size_t index = item.Index;
    const TZipEntry& entry = zip_.Catalogue[index];
    const CentralHeader& c = entry.Central;
    const std::string_view entryName = entry.DisplayName();
    // Names keep their case: on this system a lower-cased name is another file's.
    const bool toHandle = !testOnly_ && item.Output > 0;
    const bool toFile = !testOnly_ && !toHandle;

    std::string target = toHandle ? SlashedName(entryName) : std::string();
    const std::string root = item.Root.empty() ? item.TargetDir : item.Root;
    // No host name holds a NUL byte: the file is named for what comes before it.
    const std::string fileTitle = item.Title ? *item.Title : title.substr(0, title.find('\0'));
    const bool nameCut = fileTitle != title;
    TargetFacts there;
    if (toFile) {
        if (fileTitle.empty()) return CannotCreate(NameEmptyBeforeNulText(entryName));
        // Names from the archive never choose where a file goes.
        const std::optional<std::string> placed = TargetPathIn(item.TargetDir, fileTitle);
        if (!placed) return CannotCreate(NoDisketteNameText(entryName));
        target = *placed;
        if (!IsSafeTitle(fileTitle) || (!item.Root.empty() && !StaysBelowTarget(item.Root, item.TargetDir)))
            return CannotCreate(kErrorOpening + target);
        if (HasOverlongComponent(target)) return CannotCreate(OverlongNameText(entryName));
        // Names cut to 8.3 can meet: the second is not written over the first.
        if (IsDisketteTarget(target) && TargetFolderCache::current)
            if (const auto holder = TargetFolderCache::current->ClaimDisketteName(target, entryName))
                return CannotCreate(DisketteNameTakenText(entryName, target, *holder));
        // Reading the archive while its own name is written over would destroy it.
        there = LookAtTarget(target, zip_.ArchiveName, archiveId_);
        if (there.isArchive) return CannotCreate(ArchiveItselfText(target));
        // Cancel in the question stops the list there; the file is not one it did.
        if (there.exists && !zip_.ShouldReplace(target, index, window_))
            return zip_.Cancel ? Outcome::Stop : Outcome::Next;
    }

    // An entry a worker expanded: it looked at the local header too.
    AheadMember* const ahead = ahead_ ? ahead_->Take(position, password_) : nullptr;
    std::optional<std::uint64_t> dataAt;
    if (!ahead) dataAt = SkipLocalHeader(entry);
    else if (ahead->Facts().headerFound) dataAt = ahead->Facts().dataAt;
    if (!dataAt) {
        zip_.EngineBox(nullptr, kNoLocalHeader, MB_OK | MB_ICONSTOP);
        return Outcome::Stop;
    }
    // Damage the catalogue shows before a byte is expanded. A set's data goes
    // on on the next diskette, so its length proves nothing.
    const bool aes = AesFieldOf(entry).has_value();
    // The traditional cipher's; AES entries (which may lack flag bit 0) have their own checks.
    const bool encrypted = entry.Encrypted() && !aes;
    if (!zip_.Spanned && archiveLength_ >= 0 &&
        *dataAt + c.compressedSize > static_cast<std::uint64_t>(archiveLength_))
        return Damaged(entryName, ReadFaultCause(0));
    if (c.method == kMethodStored &&
        std::uint64_t{c.compressedSize} != std::uint64_t{c.uncompressedSize} + (encrypted ? kEncryptionHeaderSize : 0))
        return Damaged(entryName, StoredSizeCause());

    zip_.Step(testOnly_ ? EntryStatusText(status_, "Testing : ", entryName, true)
                        : EntryStatusText(status_, "Expanding : ", target, false),
              0, 1);
    if ((encrypted || aes) && password_.empty()) zip_.AskPassword(password_, maxLength_);

    // A wrong password says so, rather than showing as damage; the next
    // encrypted entry asks for the password again.
    auto refusePassword = [&] {
        allSound_ = false;
        password_.clear();
        const std::string question = "Wrong password for : " + SlashedName(entryName) + "\r\nCancel processing ?";
        const int answer = zip_.EngineBox(window_, question, MB_YESNO | MB_ICONQUESTION);
        return answer == IDYES ? Outcome::Stop : Outcome::Next;
    };
    if (encrypted && c.compressedSize >= kEncryptionHeaderSize &&
        !(ahead ? ahead->Facts().passwordOpens : PasswordOpensEntry(archive_, c, password_)))
        return refusePassword();

    OutputFile out;
    const auto cannotCreate = [&] {
        return CannotCreate(out.HitArchive() ? ArchiveItselfText(target) : kErrorOpening + target);
    };
    // A link made on Unix comes back as a link (a diskette has none): its
    // target is expanded into memory and the link made once it proved sound.
    const bool asLink = toFile && entry.IsSymbolicLink() && !IsDisketteTarget(target);
    if (asLink && c.uncompressedSize > kMaxLinkTarget) return CannotCreate(kErrorOpening + target);
    std::string linkTarget;
    ScopedHandle linkData(asLink ? platform::RegisterHandle(platform::MemoryFileOver(linkTarget, kMaxLinkTarget))
                                 : HFILE_ERROR);
    const std::optional<std::uint64_t> newFileSize =
        there.exists ? std::nullopt : std::optional<std::uint64_t>(c.uncompressedSize);
    if (toFile && !asLink && !out.Create(root, target, archiveId_, newFileSize)) return cannotCreate();

    // An encrypted entry too short for its own header has no data at all.
    const bool truncatedCipher = encrypted && c.compressedSize < kEncryptionHeaderSize;
    std::uint32_t crc = 0;
    zip_.Dialog->ExpandingToTarget = !testOnly_;
    const HFILE output = testOnly_ ? 0 : toHandle ? item.Output : asLink ? linkData.Get() : out.Handle();
    // AES entries: the verifier, the decryption and the authentication code (aes_expand.cpp).
    AesCheck aesCheck = AesCheck::Sound;
    const bool expanded = aes    ? zip_.ExpandAes(archive_, output, entry, crc, password_, aesCheck)
                          : ahead ? DrainAhead(*ahead, output, crc)
                                  : !truncatedCipher && zip_.Expand(archive_, output, c.compressedSize,
                                                                    c.uncompressedSize, c.method, c.flags, crc,
                                                                    password_);
    zip_.Dialog->ExpandingToTarget = false;
    const TransferFaults faults = truncatedCipher ? TransferFaults{} : zip_.Dialog->LastTransfer;
    // Cancelled inside the entry: what came out is no file, and there is nothing
    // to ask. An entry whose data all came out sound before the cancel was seen
    // (it comes at the gauge's last step) is complete: it is kept, and the list
    // stops before the next one.
    const bool whole = expanded && !truncatedCipher && aesCheck == AesCheck::Sound && !faults.readShort &&
                       !faults.writeShort && (!StoresCrc(entry) || crc == c.crc32);
    if (zip_.Cancel && !whole) return Outcome::Stop;
    if (aesCheck == AesCheck::WrongPassword) {
        out.Discard();
        return refusePassword();
    }

    if (faults.readShort) return Damaged(entryName, ReadFaultCause(faults.readError));
    if (!testOnly_ && faults.writeShort) return WriteFailed(target, faults.writeError, toHandle);
    // AE-2 entries store no CRC: their authentication code stands for it.
    const bool authentic = aesCheck == AesCheck::Sound;
    // Data that did not decode whole is damaged whatever its CRC says.
    if (authentic && !truncatedCipher && !expanded) {
        const TZipFile::DecodeOutcome decode = zip_.LastDecode;
        if (decode.result == VELUNPACK_NEEDS_MEMORY) {
            allSound_ = false;
            zip_.EngineBox(window_, MemoryNeededText(entryName, decode.memoryMiB), MB_OK | MB_ICONSTOP);
            return Outcome::Next;
        }
        return Damaged(entryName, DecodeFaultCause(decode.result, c.uncompressedSize, c.compressedSize));
    }
    if (expanded && !truncatedCipher && authentic && (!StoresCrc(entry) || crc == c.crc32)) {
        if (asLink) {
            bool hitArchive = false;
            if (!MakeTargetLink(root, target, linkTarget, entry, archiveId_, &hitArchive))
                return CannotCreate(hitArchive ? ArchiveItselfText(target) : kErrorOpening + target);
            return Outcome::Next;
        }
        if (toFile && !out.Commit(&entry))
            return out.NotCreated() ? cannotCreate() : WriteFailed(target, out.Error(), false);
        if (toFile && nameCut) zip_.EngineBox(window_, NameCutAtNulText(entryName, target), MB_OK | MB_ICONINFORMATION);
        return Outcome::Next;
    }

    allSound_ = false;
    const std::string fault = authentic ? "Crc mismatch" : "Authentication failed";
    if (toFile && !asLink) {
        // A damaged file is kept when the user says so, also in place of an existing one.
        if (zip_.EngineBox(window_, fault + " !\r\nDelete : " + target + " ?", MB_YESNO | MB_ICONQUESTION) == IDYES)
            out.Discard();
        else
            out.Commit(nullptr);
    }
    if (zip_.EngineBox(window_, fault + ", cancel processing ?", MB_YESNO | MB_ICONQUESTION) == IDYES)
        return Outcome::Stop;
    return Outcome::Next;
}

void ListRun::StampFolders() {
    // Deepest first: once a folder has a mode without search permission,
    // nothing below it could be reached any more.
    std::stable_sort(folders_.begin(), folders_.end(), [](const MadeFolder& a, const MadeFolder& b) {
        return std::count(a.path.begin(), a.path.end(), '/') > std::count(b.path.begin(), b.path.end(), '/');
    });
    for (const MadeFolder& folder : folders_) StampTargetDirectory(folder.root, folder.path, *folder.entry);
    folders_.clear();
}

}  // namespace

bool TZipFile::ExtractList(HWND window, const ExtractWorkList& list, std::string& password, std::size_t maxLength,
                           bool testOnly) {
    Overall("", 0, 0);
    Cancel = false;
    DiskNotGiven.reset();
    TargetFolderCache folders;
    ListRun run(*this, window, password, maxLength, testOnly);
    if (!run.OpenArchive()) {
        EngineBox(window, kUnableToOpen, MB_OK);
        return false;
    }
    // The codec work of many entries goes to workers; a set's diskettes are read one at a time.
    if (Threads > 1 && !Spanned && list.size() > 1) run.UseWorkers(list, Threads);

    // The overall gauge hears of a change only: thousands of small entries would
    // otherwise repaint and yield once each for the same percentage.
    int overallShown = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (Cancel) {
            run.StopWorkers();
            Overall("", 0, 0);
            return false;
        }
        if (OnEntryWork) OnEntryWork(this, list[i].Index, false);
        const ListRun::Outcome outcome = run.Process(list[i], i);
        // An entry that ended its way (done, passed over, or failing and said so) has
        // its end; one the run was stopped inside of has none.
        const bool ended = outcome == ListRun::Outcome::Next || (outcome == ListRun::Outcome::Stop && !Cancel);
        if (ended && OnEntryWork) OnEntryWork(this, list[i].Index, true);
        switch (outcome) {
        case ListRun::Outcome::Next:
            break;
        case ListRun::Outcome::StopQuietly:
            run.StopWorkers();
            Overall("", 0, 0);
            return true;
        case ListRun::Outcome::Stop:
            run.StopWorkers();
            Overall("", 0, 0);
            Step("", 0, 0);
            return false;
        }
        const int percent = static_cast<int>(std::min<std::size_t>((i + 1) * 100 / list.size(), 100));
        if (percent != overallShown) Overall("", static_cast<std::uint16_t>(overallShown = percent), 100);
    }

    Overall("", 0, 0);
    Step("", 0, 0);
    return run.AllSound();
}

}  // namespace engine
