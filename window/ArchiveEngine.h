// What the archive window needs from the engine beyond the tree's catalogue:
// entry details for the information panel and the engine's flags and settings.
// The engine's adapter implements this; tests use a stand-in.
#pragma once

#include "ArchiveCatalog.h"
#include "EntryInfo.h"

#include <functional>
#include <memory>

class ArchiveEngine : public ArchiveCatalog {
public:
    virtual EntryInfo Entry(int i) const = 0;
    virtual std::string ArchiveComment() const = 0;
    virtual bool IsSfx() const = 0;
    virtual bool Spanned() const = 0;
    virtual void SetCancel(bool on) = 0;
    virtual void SetOverwriteMode(int mode) = 0;
    virtual void SetCompressionLevel(int level) = 0;
    virtual bool CreateNew(const std::string& fileName) = 0;
    // The host system written into new entries (0 MS-DOS).
    virtual void SetOsType(uint8_t) {}
    // The cipher of entries added with a password: 0 traditional, 1 AES-256.
    virtual void SetEncryption(uint8_t) {}
};

// How archive windows get their engine; empty until the engine is linked in.
using ArchiveEngineFactory = std::function<std::unique_ptr<ArchiveEngine>()>;
ArchiveEngineFactory& EngineFactory();
