// A text file as the internal editor shows it and writes it back: decoded from
// UTF-8 when its bytes are valid UTF-8, otherwise from code page 437, with its
// own line ends (CR LF, LF or CR) turned into the editor's line breaks. Encoding
// gives the same bytes back for an unchanged text: no line end is added and
// none is changed into another.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

enum class TextEncoding { Utf8, Cp437 };
enum class LineEnding { CrLf, Lf, Cr };

struct EditorText {
    QString text;  // lines separated by '\n'
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnding lineEnding = LineEnding::Lf;
    bool byteOrderMark = false;  // UTF-8 text that starts with EF BB BF
};

EditorText DecodeEditorText(const QByteArray& bytes);

// The text in the form it was read in; nothing when code page 437 lacks one of its characters.
std::optional<QByteArray> EncodeEditorText(const EditorText& form, const QString& text);
