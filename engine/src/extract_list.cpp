// ExtractList: extracting or testing a list of entries, one at a time.
#include <algorithm>

#include "engine/aes_format.h"
#include "engine/byte_order.h"
#include "engine/codec_bridge.h"
#include "engine/entry_restore.h"
#include "engine/file_list.h"
#include "engine/password_check.h"
#include "engine/safe_target.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/msgbox.h"

namespace engine {
namespace {

constexpr std::uint32_t kEncryptionHeaderSize = 12;
const char kUnableToOpen[] = "Unable to open File !";
const char kNoLocalHeader[] = "Zip Format error : Local Header not found !";

// The host form of an archive name, for status and messages.
std::string SlashName(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Whatever lies below `root` in `dir` may not climb out of it again.
bool DirStaysBelowRoot(const std::string& root, const std::string& dir) {
    if (root.empty() || root == dir) return true;
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (dir.compare(0, base.size(), base) != 0) return false;
    std::string rest = dir.substr(base.size());
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t next = rest.find('/', at);
        if (next == std::string::npos) next = rest.size();
        std::string part = rest.substr(at, next - at);
        if (part == "." || part == "..") return false;
        at = next + 1;
    }
    return true;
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

}  // namespace

bool TZipFile::ExtractList(HWND window, const ExtractWorkList& list, std::string& password, std::size_t maxLength,
                           bool testOnly) {
    const std::string quote = "\"";
    Overall("", 0, 0);
    Cancel = false;
    HFILE archive = OpenForReading(ArchiveName);
    if (archive == HFILE_ERROR) {
        EngineBox(window, kUnableToOpen, MB_OK);
        return false;
    }
    auto closeArchive = [&] {
        if (archive != HFILE_ERROR) _lclose(archive);
        archive = HFILE_ERROR;
    };
    bool allSound = true;
    std::vector<std::uint8_t> skip;
    // The overall gauge hears of a change only: thousands of small entries would
    // otherwise repaint and yield once each for the same percentage.
    int overallShown = -1;

    for (std::size_t i = 0; i < list.size(); ++i) {
        const ExtractItem& item = list[i];
        auto progressItem = [&] {
            const int percent = static_cast<int>(std::min<std::size_t>((i + 1) * 100 / list.size(), 100));
            if (percent == overallShown) return;
            overallShown = percent;
            Overall("", static_cast<std::uint16_t>(percent), 100);
        };
        if (Cancel) {
            closeArchive();
            Overall("", 0, 0);
            return false;
        }
        const std::size_t index = item.Index;
        if (!Catalogue.Valid(index)) {
            progressItem();
            continue;
        }
        const TZipEntry& entry = Catalogue[index];
        // The title without a drive prefix a name of another system may carry ("D:x").
        const std::string title = TitleOf(RelativeArchivePath(entry.DisplayName));
        if (title.empty()) {  // a directory
            progressItem();
            continue;
        }

        if (Spanned && CurrentDisk != entry.Central.diskNumberStart) {
            closeArchive();
            if (!AskDisk(window, ArchiveDrive(), entry.Central.diskNumberStart, true, false)) {
                Overall("", 0, 0);
                return true;
            }
            CurrentDisk = entry.Central.diskNumberStart;
            archive = OpenForReading(ArchiveName);
            if (archive == HFILE_ERROR) {
                EngineBox(window, kUnableToOpen, MB_OK);
                Overall("", 0, 0);
                return false;
            }
        }

        if (entry.IsVolumeLabel()) {
            if (!testOnly && item.Output <= 0 &&
                EngineBox(nullptr, "Write volume ID : " + quote + title + quote + " ?", MB_YESNO | MB_ICONQUESTION) ==
                    IDYES)
                WriteVolumeLabel(item.TargetDir, title);
            progressItem();
            continue;
        }

        // Names keep their case: on this system a lower-cased name is another file's.
        const std::string shownName = SlashName(EntryName(index));
        // The bytes go to a handle the caller opened (standard output) instead of a file.
        const bool toHandle = !testOnly && item.Output > 0;
        // Strong encryption would come out as damage; AES entries hold their real method.
        if (UsesStrongEncryption(entry)) {
            EngineBox(window, "Strong encryption is not supported : " + shownName + " !", MB_OK | MB_ICONSTOP);
            allSound = false;
            progressItem();
            continue;
        }
        const bool aes = AesFieldOf(entry).has_value();
        // A method the library cannot expand would come out as nothing with CRC 0.
        if (!CanExpandMethod(ExpandedMethod(entry))) {
            EngineBox(window,
                      "Compression method not supported (" + std::to_string(ExpandedMethod(entry)) + ") : " +
                          shownName + " !",
                      MB_OK | MB_ICONSTOP);
            allSound = false;
            progressItem();
            continue;
        }

        std::string target;
        HFILE out = toHandle ? item.Output : 0;
        if (toHandle) {
            target = shownName;
        } else if (!testOnly) {
            target = item.TargetDir;
            if (target.empty() || target.back() != '/') target += '/';
            target += title;
            // Names from the archive never choose where a file goes.
            if (!IsSafeTitle(title) || !DirStaysBelowRoot(item.Root, item.TargetDir)) {
                EngineBox(nullptr, "Error openening : \r\n" + target, MB_OK);
                closeArchive();
                Overall("", 0, 0);
                return false;
            }
            if (!ShouldReplace(target, index, window)) {
                progressItem();
                continue;
            }
            if ((entry.Central.externalAttributes & 0x07) && TargetExists(target))
                platform::SetDosAttributes(target, platform::FA_ARCHIVE);
            out = CreateTargetFile(item.Root.empty() ? item.TargetDir : item.Root, target);
            if (out == HFILE_ERROR) {
                EngineBox(nullptr, "Error openening : \r\n" + target, MB_OK);
                closeArchive();
                Overall("", 0, 0);
                return false;
            }
        }
        auto dropOutput = [&] {
            if (testOnly || toHandle) return;
            if (out != HFILE_ERROR && out != 0) _lclose(out);
            out = 0;
            platform::DeleteFile(target);
        };

        std::uint8_t local[kLocalHeaderSize];
        bool found = _llseek(archive, static_cast<long>(entry.Central.localHeaderOffset), FILE_BEGIN) >= 0 &&
                     SpanRead(archive, local, kLocalHeaderSize) == static_cast<long>(kLocalHeaderSize) &&
                     GetLe32(local) == kLocalHeaderSignature;
        if (found) {
            const std::size_t skipBytes = std::size_t{GetLe16(local + 26)} + GetLe16(local + 28);
            skip.resize(skipBytes);
            found = skipBytes == 0 || SpanRead(archive, skip.data(), static_cast<long>(skipBytes)) ==
                                          static_cast<long>(skipBytes);
        }
        if (!found) {
            EngineBox(nullptr, kNoLocalHeader, MB_OK | MB_ICONSTOP);
            dropOutput();
            closeArchive();
            Overall("", 0, 0);
            return false;
        }

        if (testOnly) Step("Testing : " + shownName + "...", 0, 1);
        else Step("Expanding : " + target + "...", 0, 1);
        if ((entry.Encrypted() || aes) && password.empty()) AskPassword(password, maxLength);

        // A wrong password says so, rather than showing as damage; the next
        // encrypted entry asks for the password again. True to stop.
        auto refusePassword = [&] {
            dropOutput();
            allSound = false;
            password.clear();
            if (EngineBox(window, "Wrong password for : " + shownName + "\r\nCancel processing ?",
                          MB_YESNO | MB_ICONQUESTION) == IDYES) {
                closeArchive();
                Overall("", 0, 0);
                Step("", 0, 0);
                return true;
            }
            progressItem();
            return false;
        };
        if (entry.Encrypted() && !aes && entry.Central.compressedSize >= kEncryptionHeaderSize &&
            !PasswordOpensEntry(archive, entry.Central, password)) {
            if (refusePassword()) return false;
            continue;
        }

        // An encrypted entry too short for its own header has no data at all.
        const bool truncatedCipher = entry.Encrypted() && !aes && entry.Central.compressedSize < kEncryptionHeaderSize;
        std::uint32_t crc = 0;
        // AES entries: the verifier, the decryption and the authentication code (aes_expand.cpp).
        AesCheck aesCheck = AesCheck::Sound;
        bool expanded = aes ? ExpandAes(archive, out, entry, crc, password, aesCheck)
                            : !truncatedCipher && Expand(archive, out, entry.Central.compressedSize,
                                                         entry.Central.uncompressedSize, entry.Central.method,
                                                         entry.Central.flags, crc, password);
        if (aesCheck == AesCheck::WrongPassword && !Cancel) {
            if (refusePassword()) return false;
            continue;
        }
        bool closed = true;
        if (!testOnly && !toHandle) {
            closed = _lclose(out) == 0;
            out = 0;
        }
        // Cancelled inside the entry: what came out is no file, and there is nothing to ask.
        if (Cancel) {
            dropOutput();
            closeArchive();
            Overall("", 0, 0);
            Step("", 0, 0);
            return false;
        }
        // A short write or a failed close leaves a file that is not the entry,
        // even when the bytes that were produced match its CRC.
        // AE-2 entries store no CRC: their authentication code stands for it.
        const bool authentic = aesCheck == AesCheck::Sound;
        const bool sound = !truncatedCipher && (testOnly || (expanded && closed)) && authentic &&
                           (!StoresCrc(entry) || crc == entry.Central.crc32);
        if (!sound) {
            allSound = false;
            const std::string fault = authentic ? "Crc mismatch" : "Authentication failed";
            if (!testOnly && !toHandle &&
                EngineBox(window, fault + " !\r\nDelete : " + target + " ?", MB_YESNO | MB_ICONQUESTION) == IDYES)
                platform::DeleteFile(target);
            if (EngineBox(window, fault + ", cancel processing ?", MB_YESNO | MB_ICONQUESTION) == IDYES) {
                closeArchive();
                Overall("", 0, 0);
                Step("", 0, 0);
                return false;
            }
        } else if (!testOnly && !toHandle) {
            RestoreEntryStamp(target, entry.Central);
        }
        progressItem();
    }

    Overall("", 0, 0);
    Step("", 0, 0);
    closeArchive();
    return allSound;
}

}  // namespace engine
