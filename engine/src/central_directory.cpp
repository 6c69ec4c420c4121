// The central directory and end record: written in place for changes that move
// no data, and into the new file of a rewrite.
#include <unistd.h>

#include "platform/msgbox.h"
#include "write_support.h"

namespace engine {
namespace {

void Append(std::string& out, const void* data, std::size_t length) {
    out.append(static_cast<const char*>(data), length);
}

}  // namespace

bool WriteDirectoryTo(TZipFile& zip, HFILE file, const Catalogue& catalogue, EndRecord& end) {
    if (catalogue.Count() > 0xFFFF) return false;
    const std::uint16_t count = static_cast<std::uint16_t>(catalogue.Count());
    std::uint64_t size = 0;
    std::string pending;
    auto flush = [&]() {
        bool ok = pending.empty() ||
                  _hwrite(file, pending.data(), static_cast<long>(pending.size())) == static_cast<long>(pending.size());
        pending.clear();
        return ok;
    };
    for (std::size_t i = 0; i < catalogue.Count(); ++i) {
        const TZipEntry& entry = catalogue[i];
        auto header = SerializeCentralHeader(entry.Central);
        Append(pending, header.data(), header.size());
        // The name bytes as stored: a name read from another tool's archive
        // keeps exactly the bytes and length it came with.
        std::string name = entry.StoredName;
        name.resize(entry.Central.nameLength, '\0');
        pending += name;
        std::string extra = entry.Extra;
        extra.resize(entry.Central.extraLength, '\0');
        pending += extra;
        std::string comment = entry.Comment;
        comment.resize(entry.Central.commentLength, '\0');
        pending += comment;
        size += kCentralHeaderSize + std::uint64_t{entry.Central.nameLength} + entry.Central.extraLength +
                entry.Central.commentLength;
        if (pending.size() >= kCopyBufferSize && !flush()) return false;
        zip.Step("Adding central directory headers...", static_cast<std::uint16_t>(i + 1), count);
    }
    if (size > kMaxZipOffset) return false;
    end.signature = kEndRecordSignature;
    end.numberOfThisDisk = zip.CurrentDisk;
    end.entriesOnThisDisk = count;
    end.totalEntries = count;
    end.centralDirectorySize = static_cast<std::uint32_t>(size);
    const std::string* comment = zip.ArchiveComment();
    end.commentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
    auto record = SerializeEndRecord(end);
    Append(pending, record.data(), record.size());
    if (comment) pending += *comment;
    return flush();
}

bool TruncateFile(const std::string& path, std::uint64_t length) {
    return ::truncate(path.c_str(), static_cast<off_t>(length)) == 0;
}

bool TZipFile::WriteCentralDirectory() {
    if (!CatalogueValid) return false;
    if (CurrentDisk != EndRecord.centralDirectoryDisk) {
        if (!AskDisk(ParentWindow, ArchiveDrive(), EndRecord.centralDirectoryDisk, true, false)) return false;
        CurrentDisk = EndRecord.centralDirectoryDisk;
    }
    HFILE file = _lopen(ArchiveName, OF_READWRITE);
    bool ok = file != HFILE_ERROR &&
              _llseek(file, static_cast<long>(EndRecord.centralDirectoryOffset), FILE_BEGIN) ==
                  static_cast<long>(EndRecord.centralDirectoryOffset);
    engine::EndRecord written = EndRecord;
    ok = ok && WriteDirectoryTo(*this, file, Catalogue, written);
    long end = ok ? Position(file) : -1;
    if (file != HFILE_ERROR && _lclose(file) != 0) ok = false;
    // Nothing may follow the end record; a diskette file keeps its length.
    if (ok && ArchiveDrive() == 0) ok = TruncateFile(ArchiveName, static_cast<std::uint64_t>(end));
    if (ok) EndRecord = written;
    else EngineBox(ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
    Step(" ", 0, 1);
    return ok;
}

}  // namespace engine
