// The frame's Open and New dialogs: the desktop's file dialog, which knows the
// host's files only, plus the names of configured diskette drives typed into
// it ("a:SPAN.ZIP", "A:\SPAN.ZIP"); those are taken as they are, without the
// dialog's checks for host files.
#pragma once

#include <QFileDialog>

class ArchiveFileDialog : public QFileDialog {
    Q_OBJECT
public:
    ArchiveFileDialog(QWidget* parent, const QString& caption, const QString& directory);

    // The archives chosen: the diskette name typed, or the host files selected.
    QStringList ChosenArchives() const;

public slots:
    void accept() override;

private:
    QString disketteName_;
};
