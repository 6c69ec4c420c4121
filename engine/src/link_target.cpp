// The target of a link entry, read for display: expanded into memory without
// a question, a prompt or a message.
#include "engine/aes_format.h"
#include "engine/output_file.h"
#include "engine/zip_file.h"
#include "platform/memory_file.h"
#include "write_support.h"

namespace engine {

std::optional<std::string> TZipFile::EntryLinkTarget(std::size_t i) {
    if (!Catalogue.Valid(i) || !Catalogue[i].IsSymbolicLink()) return std::nullopt;
    const TZipEntry& entry = Catalogue[i];
    const CentralHeader& c = entry.Central;
    std::string target;
    // What would need a password or another diskette stays unread, and so does
    // data too long for a target, however packed.
    if (Spanned || EntryEncrypted(i) || c.uncompressedSize > kMaxLinkTarget ||
        c.compressedSize > kMaxLinkTarget + 1024)
        return target;
    ScopedHandle archive(OpenForReading(ArchiveName));
    LocalHeaderBytes raw{};
    if (!archive.Ok() || _llseek(archive.Get(), static_cast<long>(c.localHeaderOffset), FILE_BEGIN) < 0 ||
        _hread(archive.Get(), raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size()))
        return target;
    const LocalHeader local = ParseLocalHeader(raw);
    if (local.signature != kLocalHeaderSignature ||
        _llseek(archive.Get(), local.nameLength + local.extraLength, FILE_CURRENT) < 0)
        return target;
    std::string expanded;
    ScopedHandle out(platform::RegisterHandle(platform::MemoryFileOver(expanded, kMaxLinkTarget)));
    std::uint32_t crc = 0;
    HFILE source = archive.Get();
    const bool sound = out.Ok() &&
                       Expand(source, out.Get(), c.compressedSize, c.uncompressedSize, c.method, c.flags, crc, "") &&
                       crc == c.crc32 && expanded.size() == c.uncompressedSize;
    if (sound) target = std::move(expanded);
    return target;
}

}  // namespace engine
