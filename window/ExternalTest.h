// The test of an archive by the external ZIP tester: TESTER -t OPTIONS ARCHIVE,
// started without a shell and without a terminal, its output collected and shown
// in a read-only viewer when it ends (a desktop user has no console to read it in).
// The archive window stays free meanwhile.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The argument vector: the tester's words, "-t", the options' words, the archive as one argument.
QStringList ExternalTestCommand(const QString& tester, const QString& options, const QString& archive);

// Starts the test; false when the tester cannot be started. The viewer with the
// output opens over `owner` when the tester ends (on its own when owner is gone by then).
bool StartExternalTest(const QStringList& command, const QString& archive, QWidget* owner);
