// One catalogue entry as the information panel describes it, and the panel's
// seven texts made from it.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct EntryInfo {
    uint64_t size = 0;
    uint64_t packedSize = 0;
    uint16_t attributes = 0;  // DOS attribute bits
    uint16_t method = 0;
    uint16_t flags = 0;  // general-purpose flags (engine::kFlagEncrypted and the rest)
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    std::string comment;
    // Beyond the information panel, for the details view.
    uint8_t hostSystem = 0;  // the system that made the entry (3 Unix)
    uint32_t unixMode = 0;   // the high word of the external attributes: a Unix entry's mode
    uint32_t crc = 0;
    // Seconds since 1970: exact when an extra field holds the time, else the
    // DOS stamp read in the local zone; none for a stamp that is no date.
    std::optional<int64_t> modified{};
    bool exactTime = false;
};

struct EntryInfoTexts {
    QString size, packedSize, date, time, method, ratio, attributes;
};

QString MethodName(uint16_t method, uint16_t flags);
// Seven positions: encrypted, read-only, system, hidden, archive, directory, volume.
QString AttributeLetters(uint16_t attributes, bool encrypted);
// 100 - packed * 100 / size with one decimal and "%"; empty for an empty file.
QString RatioText(uint64_t size, uint64_t packedSize);
EntryInfoTexts FormatEntryInfo(const EntryInfo& entry, const QLocale& locale = QLocale());

// The details view's texts. A Unix entry's mode as "ls -l" writes it ("-rw-r--r--",
// a star in front when encrypted); other entries' DOS attribute letters.
QString UnixModeText(uint32_t mode);
QString EntryAttributeText(const EntryInfo& entry);
// The modification time in the locale's short date and time: an exact time in
// the local zone, a DOS stamp as its fields stand; empty for none.
QString ModifiedText(const EntryInfo& entry, const QLocale& locale = QLocale());
QString CrcText(uint32_t crc);
