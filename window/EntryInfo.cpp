#include "EntryInfo.h"

#include "engine/zip_records.h"
#include "platform/attributes.h"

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
