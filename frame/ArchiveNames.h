// Archive names as they come in (the command line, a later start, the Open and
// New dialogs, drops, the directory tree): a host path, made absolute, or a
// name on a configured diskette drive ("a:SPAN.ZIP", "A:\DIR\SPAN.ZIP"), which
// stays a diskette name and is never taken for a host file of that name.
#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// True when the name starts with the letter and colon of a configured
// diskette drive.
bool IsDisketteName(const QString& name);

// A diskette name in the one form every window shows and the engine takes
// ("A:\SPAN.ZIP"); one that no diskette can hold (not 8.3) is left as given.
QString DisketteNameOf(const QString& name);

// `name` as an archive window takes it: a diskette name as above, any other
// name absolute against `workingDirectory`. An empty name stays empty.
QString ArchiveNameOf(const QString& name, const QString& workingDirectory);
QStringList ArchiveNamesOf(const QStringList& names, const QString& workingDirectory);

// The archive a dropped URL names: a local file, or a diskette name (a URL
// such as "a:SPAN.ZIP"); empty for anything else.
QString DroppedArchiveName(const QUrl& url);
