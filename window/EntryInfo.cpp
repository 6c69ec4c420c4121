#include "EntryInfo.h"

#include "engine/zip_records.h"
#include "platform/attributes.h"
#include "platform/zip_names.h"

#include <QDateTime>

QString MethodName(uint16_t method, uint16_t flags) {
    return QString::fromStdString(engine::MethodDisplayName(method, flags));
}

QString AttributeLetters(uint16_t a, bool encrypted) {
    QString text = QStringLiteral("-------");
    if (encrypted) text[0] = QLatin1Char('*');
    if (a & platform::FA_READONLY) text[1] = QLatin1Char('r');
    if (a & platform::FA_SYSTEM) text[2] = QLatin1Char('s');
    if (a & platform::FA_HIDDEN) text[3] = QLatin1Char('h');
    if (a & platform::FA_ARCHIVE) text[4] = QLatin1Char('a');
    if (a & platform::FA_DIRECTORY) text[5] = QLatin1Char('D');
    if (a & platform::FA_VOLUME) text[6] = QLatin1Char('V');
    return text;
}

QString RatioText(uint64_t size, uint64_t packedSize) {
    if (size == 0) return QString();
    const double ratio = 100.0 - (static_cast<double>(packedSize) * 100.0) / static_cast<double>(size);
    return QString::asprintf("%3.1f%%", ratio);
}

EntryInfoTexts FormatEntryInfo(const EntryInfo& e, const QLocale& locale) {
    EntryInfoTexts t;
    t.attributes = AttributeLetters(e.attributes, e.flags & engine::kFlagEncrypted);
    t.method = MethodName(e.method, e.flags);
    t.size = QString::number(e.size);
    t.packedSize = QString::number(e.packedSize);
    if (!(e.attributes & platform::FA_VOLUME)) {  // a volume label has no date, time or ratio
        const QDate date(1980 + (e.dosDate >> 9), (e.dosDate >> 5) & 0x0F, e.dosDate & 0x1F);
        const QTime time(e.dosTime >> 11, (e.dosTime >> 5) & 0x3F, (e.dosTime & 0x1F) * 2);
        t.date = date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString();
        t.time = time.isValid() ? locale.toString(time, QLocale::ShortFormat) : QString();
        t.ratio = RatioText(e.size, e.packedSize);
    }
    return t;
}

QString UnixModeText(uint32_t mode) {
    static const char kRwx[] = "rwxrwxrwx";
    QString text(10, QLatin1Char('-'));
    switch (mode & 0170000) {
        case 0040000: text[0] = QLatin1Char('d'); break;
        case 0120000: text[0] = QLatin1Char('l'); break;
        case 0010000: text[0] = QLatin1Char('p'); break;
        case 0020000: text[0] = QLatin1Char('c'); break;
        case 0060000: text[0] = QLatin1Char('b'); break;
        case 0140000: text[0] = QLatin1Char('s'); break;
        default: break;
    }
    for (int bit = 0; bit < 9; ++bit)
        if (mode & (0400u >> bit)) text[bit + 1] = QLatin1Char(kRwx[bit]);
    // Set-user, set-group and sticky bits take the execute places, in capitals without execute.
    const struct {
        uint32_t flag;
        int at;
        char withExecute, without;
    } specials[] = {{04000, 3, 's', 'S'}, {02000, 6, 's', 'S'}, {01000, 9, 't', 'T'}};
    for (const auto& special : specials)
        if (mode & special.flag)
            text[special.at] = QLatin1Char(text[special.at] == QLatin1Char('-') ? special.without : special.withExecute);
    return text;
}

QString EntryAttributeText(const EntryInfo& e) {
    const bool encrypted = e.flags & engine::kFlagEncrypted;
    if (e.hostSystem == platform::ZIP_HOST_UNIX && e.unixMode != 0)
        return (encrypted ? QStringLiteral("*") : QString()) + UnixModeText(e.unixMode);
    return AttributeLetters(e.attributes, encrypted);
}

QString ModifiedText(const EntryInfo& e, const QLocale& locale) {
    if (!e.modified || (e.attributes & platform::FA_VOLUME)) return QString();
    if (e.exactTime) return locale.toString(QDateTime::fromSecsSinceEpoch(*e.modified), QLocale::ShortFormat);
    const QDate date(1980 + (e.dosDate >> 9), (e.dosDate >> 5) & 0x0F, e.dosDate & 0x1F);
    const QTime time(e.dosTime >> 11, (e.dosTime >> 5) & 0x3F, (e.dosTime & 0x1F) * 2);
    if (!date.isValid()) return QString();
    return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
           (time.isValid() ? locale.toString(time, QLocale::ShortFormat) : QString());
}

QString CrcText(uint32_t crc) { return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper(); }
