#include "SfxConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kConverterName = "tarvo-sfx";

QString& ConverterOverride() {
    static QString program;
    return program;
}

// The file's name without its last extension; a name that starts with its only dot keeps it.
QString Stem(const QFileInfo& file) {
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString Beside(const QString& file, const QString& name) {
    return QDir(SfxOutputDirectory(file)).filePath(name);
}

}  // namespace

QString SfxConverterProgram() {
    if (!ConverterOverride().isEmpty()) return ConverterOverride();
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kConverterName)));
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QLatin1String(kConverterName);
}

void SetSfxConverterProgram(const QString& program) { ConverterOverride() = program; }

// Paths are absolute, so no file name can ever be taken for an option.
QStringList MakeProgramCommand(const QString& converter, const QString& archive, bool junior, bool linuxProgram) {
    QStringList argv{converter};
    if (linuxProgram) argv << QStringLiteral("--linux");
    if (junior) argv << QStringLiteral("-j");
    argv << QFileInfo(archive).absoluteFilePath() << SfxOutputDirectory(archive);
    return argv;
}

QStringList MakeArchiveCommand(const QString& converter, const QString& program) {
    return {converter, QStringLiteral("-e"), QFileInfo(program).absoluteFilePath(), SfxOutputDirectory(program)};
}

QString SfxOutputDirectory(const QString& file) { return QFileInfo(file).absolutePath(); }

QString ProgramOutputPath(const QString& archive, bool linuxProgram) {
    const QString stem = Stem(QFileInfo(archive));
    return Beside(archive, linuxProgram ? stem : stem + QStringLiteral(".exe"));
}

QString ArchiveOutputPath(const QString& program) {
    return Beside(program, Stem(QFileInfo(program)) + QStringLiteral(".zip"));
}

