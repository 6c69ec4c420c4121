#include "EditorText.h"

#include "platform/codepage.h"

#include <string_view>

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF", 3);

// The line end most lines use (CR LF wins a tie); nothing for a text of one line.
std::optional<LineEnding> DominantLineEnding(const QByteArray& bytes) {
    qsizetype crlf = 0, lf = 0, cr = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (bytes[i] == '\n') {
            ++lf;
        }
    }
    if (crlf == 0 && lf == 0 && cr == 0) return std::nullopt;
    if (crlf >= lf && crlf >= cr) return LineEnding::CrLf;
    return lf >= cr ? LineEnding::Lf : LineEnding::Cr;
}

QString LineEndText(LineEnding ending) {
    switch (ending) {
        case LineEnding::CrLf: return QStringLiteral("\r\n");
        case LineEnding::Cr: return QStringLiteral("\r");
        case LineEnding::Lf: break;
    }
    return QStringLiteral("\n");
}

}  // namespace

EditorText DecodeEditorText(const QByteArray& bytes) {
    EditorText form;
    QByteArray body = bytes;
    const bool utf8 = platform::IsValidUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (utf8 && body.startsWith(kByteOrderMark)) {
        form.byteOrderMark = true;
        body.remove(0, kByteOrderMark.size());
    }
    form.encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
    // Lines added to a one-line text end as the platform of its character set ends them.
    form.lineEnding = DominantLineEnding(body).value_or(utf8 ? LineEnding::Lf : LineEnding::CrLf);
    form.text = utf8 ? QString::fromUtf8(body)
                     : QString::fromStdString(platform::Cp437ToUtf8(
                           std::string_view(body.constData(), static_cast<size_t>(body.size()))));
    if (form.lineEnding != LineEnding::Lf) form.text.replace(LineEndText(form.lineEnding), QStringLiteral("\n"));
    return form;
}

std::optional<QByteArray> EncodeEditorText(const EditorText& form, const QString& text) {
    QString withEnds = text;
    if (form.lineEnding != LineEnding::Lf) withEnds.replace(QLatin1Char('\n'), LineEndText(form.lineEnding));
    const QByteArray utf8 = withEnds.toUtf8();
    if (form.encoding == TextEncoding::Utf8) return form.byteOrderMark ? kByteOrderMark + utf8 : utf8;
    const std::optional<std::string> oem =
        platform::Utf8ToCp437(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    if (!oem) return std::nullopt;
    return QByteArray(oem->data(), static_cast<qsizetype>(oem->size()));
}
