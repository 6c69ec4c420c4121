// The archive engine TZipFile behind the interfaces the archive tree and the
// archive window use; the engine's events arrive as the catalogue's events.
#pragma once

#include "ArchiveEngine.h"

#include "engine/zip_file.h"

class TZipFileEngine : public ArchiveEngine {
public:
    TZipFileEngine();
    ~TZipFileEngine() override;

    bool Open(const std::string& fileName) override;
    void Close() override;
    int Count() const override;
    std::string EntryName(int i) const override;
    void SetEvents(ArchiveEvents* events) override { events_ = events; }

    EntryInfo Entry(int i) const override;
    std::string ArchiveComment() const override;
    bool IsSfx() const override { return zip_.IsSfx; }
    bool Spanned() const override { return zip_.Spanned; }
    void SetCancel(bool on) override { zip_.Cancel = on; }
    void SetOverwriteMode(int mode) override { zip_.OverwriteMode = static_cast<uint8_t>(mode); }
    void SetCompressionLevel(int level) override { zip_.CompressionLevel = static_cast<uint8_t>(level); }
    bool CreateNew(const std::string& fileName) override;
    void SetOsType(uint8_t value) override { zip_.SetOsType(value); }
    void SetEncryption(uint8_t kind) override {
        zip_.Encryption = kind == 1 ? engine::EncryptionKind::Aes256 : engine::EncryptionKind::Traditional;
    }

    // The engine itself, for the commands that call its operations.
    engine::TZipFile& ZipFile() { return zip_; }

private:
    engine::TZipFile zip_;
    ArchiveEvents* events_ = nullptr;
};

// Makes every new archive window use the real engine.
void InstallZipFileEngine();
