#include "TZipFileEngine.h"

#include "engine/aes_format.h"
#include "platform/tempfile.h"

TZipFileEngine::TZipFileEngine() {
    zip_.OnProgress = [this](engine::TZipFile*, std::uint16_t p) {
        if (events_) events_->OnProgress(p);
    };
    zip_.OnOVerallProgress = [this](engine::TZipFile*, std::uint16_t p) {
        if (events_) events_->OnOverallProgress(p);
    };
    zip_.OnStatusMessage = [this](engine::TZipFile*, const std::string& text) {
        if (events_) events_->OnStatusMessage(text);
    };
    zip_.OnEntryWork = [this](engine::TZipFile*, std::size_t index, bool done) {
        if (events_) events_->OnEntryWork(index, done);
    };
}

// The engine writes pending catalogue changes when it closes.
TZipFileEngine::~TZipFileEngine() {
    events_ = nullptr;
    zip_.Close();
}

bool TZipFileEngine::Open(const std::string& fileName) {
    // Library versions are the engine's own check; it runs as part of opening.
    return zip_.Open(fileName);
}

void TZipFileEngine::Close() { zip_.Close(); }

int TZipFileEngine::Count() const { return static_cast<int>(zip_.Count()); }

std::string TZipFileEngine::EntryName(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= zip_.Count()) return {};
    return std::string(zip_.Catalogue[static_cast<std::size_t>(i)].DisplayName());
}

EntryInfo TZipFileEngine::Entry(int i) const {
    EntryInfo info;
    if (i < 0 || static_cast<std::size_t>(i) >= zip_.Count()) return info;
    const auto index = static_cast<std::size_t>(i);
    const engine::CentralHeader& c = zip_.Catalogue[index].Central;
    info.size = c.uncompressedSize;
    info.packedSize = c.compressedSize;
    info.attributes = zip_.EntryAttributes(index);
    info.method = engine::ExpandedMethod(zip_.Catalogue[index]);  // AES entries: the real method
    info.flags = zip_.EntryEncrypted(index) ? c.flags | engine::kFlagEncrypted : c.flags;
    const platform::DosDateTime shown = zip_.EntryShownStamp(index);
    info.dosDate = shown.date;
    info.dosTime = shown.time;
    info.comment = zip_.EntryCommentText(index);
    info.hostSystem = c.hostSystem;
    info.unixMode = c.externalAttributes >> 16;
    info.crc = zip_.EntryCrc(index);
    if (const std::optional<engine::EntryTime> when = zip_.EntryModified(index)) {
        info.modified = static_cast<int64_t>(when->when);
        info.exactTime = when->exact;
    }
    return info;
}

std::string TZipFileEngine::ArchiveComment() const { return zip_.ArchiveCommentDisplayText(); }

bool TZipFileEngine::CreateNew(const std::string& fileName) { return zip_.CreateNew(fileName); }

bool TZipFileEngine::ReplaceEntryWithFile(std::size_t index, const std::string& path, const std::string& password,
                                          int level) {
    std::string single;
    const HFILE handle = platform::CreateTempFile(single, "FSY");
    if (handle == HFILE_ERROR) return false;
    zip_.WriteEmptyEndRecord(handle);
    const bool written = _lclose(handle) == 0;

    bool ok = false;
    if (written) {
        engine::TZipFile TempZipFile;
        TempZipFile.CompressionLevel = static_cast<std::uint8_t>(level);
        // The edited entry keeps its cipher: an AES entry is not written back weaker.
        if (engine::AesFieldOf(zip_.Catalogue[index])) TempZipFile.Encryption = engine::EncryptionKind::Aes256;
        if (TempZipFile.Open(single)) {
            engine::FileList list{{path, engine::kFileObject}};
            // Under its file name alone.
            ok = TempZipFile.AddFiles(list, false, false, true, false, false, false, password);
            TempZipFile.Close();
        }
    }
    if (ok) ok = zip_.ReplaceEntry(index, single);
    platform::DeleteFile(single);
    return ok;
}

void InstallZipFileEngine() {
    EngineFactory() = [] { return std::make_unique<TZipFileEngine>(); };
}
