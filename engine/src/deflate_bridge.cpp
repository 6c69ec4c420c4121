// The write half of the codec bridge: one file through COMPRESS into the
// archive being built, straight or through a temporary file that is then
// encrypted (or, for a spanned set, copied) into place.
#include "engine/aes_format.h"
#include "engine/traditional_cipher.h"
#include "engine/wide_transfer.h"
#include "platform/tempfile.h"
#include "velpack/velpack.h"
#include "write_support.h"

namespace engine {

bool TZipFile::Deflate(TZipEntry& entry, const std::string& password, int level, std::uint16_t& internalAttributes,
                       std::uint64_t uncompressedSize, std::uint64_t& compressedSize, std::uint32_t& crc, HFILE dst,
                       HFILE src) {
    const bool wasSpanned = Spanned;
    const bool throughTemp = !password.empty() || wasSpanned;
    std::string tempPath;
    HFILE out = dst;
    if (throughTemp) {
        out = platform::CreateTempFile(tempPath, "FSY");
        if (out == HFILE_ERROR) {
            Step("", 0, 0);
            return false;
        }
        Spanned = false;
    }
    const long outStart = Position(out);
    Dialog->BeginTransfer();
    // The size only paces the gauge; from 4 GiB on the handlers pace it (wide_transfer.h).
    const bool wide = uncompressedSize >= kMarker32;
    if (wide) Dialog->Wide.Begin(WideTransfer::kNoBound, WideTransfer::kNoBound, false, uncompressedSize, true);
    std::uint32_t packed = 0;
    bool result = COMPRESS(Dialog.get(), src, out, &crc, &packed, static_cast<std::int32_t>(Field32(uncompressedSize)),
                           &internalAttributes, static_cast<std::uint16_t>(level)) == 1;
    Dialog->Wide.End();
    // A write that fell short was reported by the dialog, but the library carries
    // on: only the output's length tells whether all of the stream arrived. It
    // also gives the size of a stream of 4 GiB and more, of which the library
    // reports the low 32 bits.
    const long outEnd = Position(out);
    compressedSize = outEnd >= outStart ? static_cast<std::uint64_t>(outEnd - outStart) : 0;
    if (result && static_cast<std::uint32_t>(compressedSize) != packed) result = false;
    // Cancelled, the library took the end of its input for the end of the file.
    if (Cancel) result = false;

    if (wasSpanned) {
        Spanned = true;
        // An AES entry's header says 99, its field the real method and follows the name.
        TZipEntry sealed = entry;
        SealAesEntry(sealed);
        LocalHeader local = LocalHeaderFor(sealed.Central);
        local.compressedSize = compressedSize + (password.empty() ? 0 : EncryptionOverhead(entry));
        auto bytes = SerializeLocalHeader(local);
        std::string name(entry.StoredName());
        name.resize(entry.Central.nameLength, '\0');
        name += sealed.Extra();
        if (SpanWrite(dst, bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()) ||
            SpanWrite(dst, name.data(), static_cast<long>(name.size())) != static_cast<long>(name.size()))
            result = false;
    }
    if (throughTemp) {
        if (result) {
            if (!password.empty()) {
                result = EncryptEntryData(entry, out, dst, compressedSize, crc, password);
                if (result) compressedSize += EncryptionOverhead(entry);
            } else {
                result = _llseek(out, 0, FILE_BEGIN) == 0 && SpanCopy(dst, out, compressedSize);
            }
        }
        _lclose(out);
        platform::DeleteFile(tempPath);
    }
    Step("", 0, 0);
    return result;
}

}  // namespace engine
