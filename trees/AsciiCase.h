// Case folding as the trees compare names: only the letters A to Z change, so
// names in other scripts and byte-wise orders stay exactly as stored.
#pragma once

#include <QByteArray>
#include <QString>

inline QString AsciiLower(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return s;
}

inline QString AsciiUpper(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return s;
}

// The byte-wise sort key of a name: its upper-cased UTF-8 bytes.
inline QByteArray UpperKey(const QString& s) {
    QByteArray bytes = s.toUtf8();
    for (char& c : bytes)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return bytes;
}

// The look-up key of a name: it lower-cased, sharing the name's text when it has
// no letter to change (most names), so keying costs no copy.
inline QString LowerName(const QString& s) {
    for (QChar c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) return AsciiLower(s);
    return s;
}

