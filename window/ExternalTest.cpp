#include "ExternalTest.h"

#include "TViewerFrm.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>

#include <unistd.h>

namespace {

// Output beyond this is not kept: a tester cannot fill the memory.
constexpr qsizetype kOutputLimit = 8 << 20;

void ShowOutput(const QString& archive, const QByteArray& output, bool cut, QWidget* owner) {
    auto* viewer = new TViewerFrm(owner);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setModal(false);
    viewer->setWindowTitle(QStringLiteral("PkUnzip Test [%1]").arg(archive));
    viewer->Memo()->setReadOnly(true);
    viewer->Memo()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString text = QString::fromLocal8Bit(output);
    if (cut) text += QStringLiteral("\n(output cut)\n");
    viewer->SetText(text);
    viewer->show();
    viewer->raise();
}

}  // namespace

QStringList ExternalTestCommand(const QString& tester, const QString& options, const QString& archive) {
    QStringList argv = QProcess::splitCommand(tester.trimmed().isEmpty() ? QStringLiteral("unzip") : tester);
    argv << QStringLiteral("-t");
    argv << QProcess::splitCommand(options);
    argv << archive;
    return argv;
}

bool StartExternalTest(const QStringList& command, const QString& archive, QWidget* owner) {
    if (command.isEmpty()) return false;
    // Owned by the application: a test still running when the program ends ends with it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // A session of its own has no terminal: a tester cannot wait for a password typed there.
    process->setChildProcessModifier([] { ::setsid(); });
    process->setProgram(command.front());
    process->setArguments(command.mid(1));
    process->start(QIODevice::ReadOnly);
    if (!process->waitForStarted(10000)) {
        delete process;
        return false;
    }
    struct Collected {
        QByteArray output;
        bool cut = false;
    };
    auto collected = std::make_shared<Collected>();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, collected] {
        const QByteArray piece = process->readAllStandardOutput();
        const qsizetype room = kOutputLimit - collected->output.size();
        if (piece.size() > room) collected->cut = true;
        collected->output += piece.left(std::max<qsizetype>(room, 0));
    });
    QPointer<QWidget> window(owner);
    QObject::connect(process, &QProcess::finished, process, [process, collected, archive, window] {
        collected->output += process->readAllStandardOutput().left(kOutputLimit - collected->output.size());
        ShowOutput(archive, collected->output, collected->cut, window.data());
        process->deleteLater();
    });
    return true;
}
