#include "ArchiveFileDialog.h"

#include "ArchiveNames.h"

#include <QLineEdit>

ArchiveFileDialog::ArchiveFileDialog(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, directory) {
    // The typed text is read before the dialog turns it into a host path;
    // a dialog of the desktop's own would give nothing but that path.
    setOption(QFileDialog::DontUseNativeDialog);
}

void ArchiveFileDialog::accept() {
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text().trimmed() : QString();
    if (!IsDisketteName(typed)) {
        disketteName_.clear();
        QFileDialog::accept();
        return;
    }
    QString name = DisketteNameOf(typed);
    // The default extension, as the dialog gives it to host names ("a:SPAN" is A:\SPAN.ZIP).
    const qsizetype title = std::max(name.lastIndexOf(QLatin1Char('\\')), name.indexOf(QLatin1Char(':'))) + 1;
    if (title < name.size() && !name.mid(title).contains(QLatin1Char('.')) && !defaultSuffix().isEmpty())
        name = DisketteNameOf(name + QLatin1Char('.') + defaultSuffix());
    disketteName_ = name;
    QDialog::accept();
}

QStringList ArchiveFileDialog::ChosenArchives() const {
    if (!disketteName_.isEmpty()) return {disketteName_};
    return selectedFiles();
}
