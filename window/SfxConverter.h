// tarvo-sfx, the companion program that turns an archive into a
// self-extracting program and back: where it is found, its command lines and
// the names of what it writes.
//   tarvo-sfx [--linux] [-j] ARCHIVE DIR   writes DIR/NAME.exe (with --linux DIR/NAME)
//   tarvo-sfx -e PROGRAM DIR               writes DIR/NAME.zip
// NAME is the file's name without its own extension.
#pragma once

#include <QString>
#include <QStringList>

// Beside the running program first, else the bare name, looked up on PATH.
QString SfxConverterProgram();
// Tests put a stand-in in its place; empty goes back to the search.
void SetSfxConverterProgram(const QString& program);

QStringList MakeProgramCommand(const QString& converter, const QString& archive, bool junior, bool linuxProgram);
QStringList MakeArchiveCommand(const QString& converter, const QString& program);

// The folder the converter writes into: the file's own folder.
QString SfxOutputDirectory(const QString& file);
// What the converter writes for a file: its name with the extension replaced
// (".exe", none for a Linux program, ".zip"), in the file's folder. Only the
// file's own name counts: dots in folder names are no extension.
QString ProgramOutputPath(const QString& archive, bool linuxProgram);
QString ArchiveOutputPath(const QString& program);

