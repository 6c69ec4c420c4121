// What the archive tree needs from an archive engine: open and close an archive,
// the catalogue's entry names, and the engine's progress and status events.
// The engine itself knows nothing of Qt; an adapter gives it this shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class ArchiveEvents {
public:
    virtual ~ArchiveEvents() = default;
    virtual void OnProgress(uint16_t percent) = 0;
    virtual void OnOverallProgress(uint16_t percent) = 0;
    virtual void OnStatusMessage(const std::string& text) = 0;
    // A test or an extraction begins (`done` false) and ends (`done` true) the
    // work on entry `index`; one stopped inside has no end.
    virtual void OnEntryWork(std::size_t /*index*/, bool /*done*/) {}
};

class ArchiveCatalog {
public:
    virtual ~ArchiveCatalog() = default;

    // Opens the archive; a failure has been reported by the engine itself.
    virtual bool Open(const std::string& fileName) = 0;
    // Writes pending changes and frees the catalogue.
    virtual void Close() = 0;

    virtual int Count() const = 0;
    // Name of entry i (0-based, catalogue order) in UTF-8 with "\" separators.
    virtual std::string EntryName(int i) const = 0;
    // Where entry i leads when it is a symbolic link (empty when that cannot
    // be read without a question); nothing for any other entry.
    virtual std::optional<std::string> LinkTarget(int) { return std::nullopt; }

    // Where the engine reports progress and status; null disconnects.
    virtual void SetEvents(ArchiveEvents* events) = 0;
};
