// The write half of the codec bridge: one file through COMPRESS into the
// archive being built, straight or through a temporary file that is then
// encrypted (or, for a spanned set, copied) into place.
#include "engine/traditional_cipher.h"
#include "platform/tempfile.h"
#include "velpack/velpack.h"
#include "write_support.h"

namespace engine {

bool TZipFile::Deflate(TZipEntry& entry, const std::string& password, int level, std::uint16_t& internalAttributes,
                       std::uint32_t uncompressedSize, std::uint32_t& compressedSize, std::uint32_t& crc, HFILE dst,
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
    bool result = COMPRESS(Dialog.get(), src, out, &crc, &compressedSize, static_cast<std::int32_t>(uncompressedSize),
                           &internalAttributes, static_cast<std::uint16_t>(level)) == 1;
    // A write that fell short was reported by the dialog, but the library carries
    // on: only the output's length tells whether all of the stream arrived.
    if (result && Position(out) - outStart != static_cast<long>(compressedSize)) result = false;
    // Cancelled, the library took the end of its input for the end of the file.
    if (Cancel) result = false;

    if (wasSpanned) {
        Spanned = true;
        LocalHeader local = LocalHeaderFor(entry.Central);
        local.compressedSize = compressedSize + (password.empty() ? 0 : kEncryptionHeaderSize);
        auto bytes = SerializeLocalHeader(local);
        std::string name = entry.StoredName;
        name.resize(entry.Central.nameLength, '\0');
        if (SpanWrite(dst, bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()) ||
            SpanWrite(dst, name.data(), static_cast<long>(name.size())) != static_cast<long>(name.size()))
            result = false;
    }
    if (throughTemp) {
        if (result) {
            if (!password.empty()) {
                result = EncryptCopy(out, dst, compressedSize, crc, password);
                if (result) compressedSize += static_cast<std::uint32_t>(kEncryptionHeaderSize);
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
