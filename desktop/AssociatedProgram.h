// The program that opens a file: the [Extensions] section of the win.ini kept
// beside the INI file first, then the desktop's opener when the desktop has a
// handler for the file's type.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The program text for a file name (empty when there is none). The extension is
// everything after the first "." of the file's own name, so archive.tar.gz asks
// for "tar.gz"; a value "notepad.exe ^.txt" gives "notepad.exe ".
QString AssociatedProgram(const QString& fileName);

// The desktop's default application for a MIME type, empty when none. The
// default asks `xdg-mime query default`; tests install their own.
using DesktopHandlerQuery = std::function<QString(const QString& mimeType)>;
DesktopHandlerQuery& DesktopHandler();

// The argument vector that runs Program on File: the program text split into
// words (quotes group, no shell), then the file as one argument.
QStringList AssociatedCommand(const QString& program, const QString& file);
