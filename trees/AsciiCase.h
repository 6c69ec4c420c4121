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

inline QByteArray LowerKey(const QString& s) {
    QByteArray bytes = s.toUtf8();
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return bytes;
}
