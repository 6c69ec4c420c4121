// One catalogue entry as the information panel describes it, and the panel's
// seven texts made from it.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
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
