// The write half of the codec bridge: one file through COMPRESS into the
// archive being built, straight or through a temporary file that is then
// encrypted (or, for a spanned set, copied) into place.
#include <algorithm>
#include <cerrno>
#include <utility>

#include "compress_ahead.h"
#include "engine/aes_format.h"
#include "engine/traditional_cipher.h"
#include "engine/wide_transfer.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"
#include "velpack/velpack.h"
#include "write_support.h"

namespace engine {

namespace {

// The dialog's write handler for a stream a worker made: the writes to the
// output, the first short one said once, and the progress.
class StreamWrites : public CompressSink {
public:
    StreamWrites(TZipFile& zip, HFILE out) : zip_(zip), out_(out) {}
    void Write(const std::uint8_t* data, std::size_t count) override {
        if (zip_.Cancel) return;
        errno = 0;
        const long written = _hwrite(out_, data, static_cast<long>(count));
        const int error = errno;
        if (written == static_cast<long>(count)) return;
        TransferFaults& faults = zip_.Dialog->LastTransfer;
        if (!faults.writeShort) {
            faults.writeShort = true;
            faults.writeError = error ? error : ENOSPC;
        }
        if (!failureShown_) {
            failureShown_ = true;
            zip_.EngineBox(zip_.ParentWindow, "Temporary Disk full !", MB_OK | MB_ICONSTOP);
        }
    }
    bool Progress(std::uint16_t percent) override {
        zip_.Step("", percent, 100);
        return !zip_.Cancel;
    }
    bool Stopped() const override { return zip_.Cancel; }

private:
    TZipFile& zip_;
    HFILE out_;
    bool failureShown_ = false;
};

}  // namespace

bool TZipFile::Deflate(TZipEntry& entry, const std::string& password, int level, std::uint16_t& internalAttributes,
                       std::uint64_t uncompressedSize, std::uint64_t& compressedSize, std::uint32_t& crc, HFILE dst,
                       HFILE src) {
    return DeflateThrough(entry, password, compressedSize, crc, dst, [&](HFILE out) {
        Dialog->BeginTransfer();
        // The size only paces the gauge; from 4 GiB on the handlers pace it (wide_transfer.h).
        const bool wide = uncompressedSize >= kMarker32;
        if (wide) Dialog->Wide.Begin(WideTransfer::kNoBound, WideTransfer::kNoBound, false, uncompressedSize, true);
        std::uint32_t packed = 0;
        const bool done = COMPRESS(Dialog.get(), src, out, &crc, &packed,
                                   static_cast<std::int32_t>(Field32(uncompressedSize)), &internalAttributes,
                                   static_cast<std::uint16_t>(level)) == 1;
        Dialog->Wide.End();
        return std::pair{done, packed};
    });
}

bool TZipFile::DeflateAhead(TZipEntry& entry, const std::string& password, std::uint16_t& internalAttributes,
                            std::uint64_t& compressedSize, std::uint32_t& crc, HFILE dst,
                            const std::function<CompressOutcome(CompressSink&)>& drain, std::uint64_t& read) {
    read = 0;
    return DeflateThrough(entry, password, compressedSize, crc, dst, [&](HFILE out) {
        Dialog->LastTransfer = {};
        StreamWrites writes(*this, out);
        const CompressOutcome outcome = drain(writes);
        crc = outcome.crc;
        internalAttributes = outcome.attributes;
        read = outcome.read;
        return std::pair{outcome.compressed && !outcome.stopped, outcome.packed};
    });
}

bool TZipFile::DeflateListed(TZipEntry& entry, const std::string& password, AheadCompression* compressed,
                             HFILE source, HFILE dst, std::uint64_t& read) {
    CentralHeader& c = entry.Central;
    if (compressed && compressed->Read(source, CurrentFile))
        return DeflateAhead(entry, password, c.internalAttributes, c.compressedSize, c.crc32, dst,
                            [&](CompressSink& sink) { return compressed->Drain(sink); }, read);
    const bool deflated = Deflate(entry, password, CompressionLevel, c.internalAttributes, c.uncompressedSize,
                                  c.compressedSize, c.crc32, dst, source);
    read = static_cast<std::uint64_t>(std::max(Position(source), 0L));
    return deflated;
}

bool TZipFile::DeflateThrough(TZipEntry& entry, const std::string& password, std::uint64_t& compressedSize,
                              const std::uint32_t& crc, HFILE dst,
                              const std::function<std::pair<bool, std::uint32_t>(HFILE out)>& compress) {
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
    auto [result, packed] = compress(out);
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
