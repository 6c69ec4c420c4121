// A drag from the archive tree onto another program (a file manager, the
// desktop): the selected file or directory is offered as text/uri-list. It is
// extracted only when the drop target asks for the URLs, into a private folder
// that lives until the next drag from the same window or until the window closes.
#pragma once

#include <QList>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <optional>

class ArchiveDragMimeData : public QMimeData {
    Q_OBJECT
public:
    // `internal` is what the program's own trees look for; `extract` writes
    // the entries and gives their URLs.
    ArchiveDragMimeData(const QString& internalType, std::function<QList<QUrl>()> extract);

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType wanted) const override;

private:
    QString internal_;
    std::function<QList<QUrl>()> extract_;
    mutable std::optional<QList<QUrl>> urls_;
};

// The folder the entries of one drag went to; a child of its window.
class DragOutFolder : public QObject {
    Q_OBJECT
public:
    explicit DragOutFolder(QObject* parent);
    QString Path() const { return dir_.path(); }
    bool Ok() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};
