// Dragging between the archive tree and a directory tree: a drag starts once the
// mouse has moved with the left button held (so clicks and double clicks still
// work); the archive tree takes drags from directory trees, a directory tree takes
// drags from archive trees and selects the item under the mouse as the target.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QMimeData;
class QTreeWidget;
class TdirOutline;
class TzipViewer;

class TreeDrag : public QObject {
    Q_OBJECT
public:
    TreeDrag(TzipViewer* zipTree, TdirOutline* dirTree, QObject* parent);

    static QString MimeType() { return QStringLiteral("application/x-tarvo-tree"); }
    // What a drag from the archive tree carries besides the tree's own type
    // (the entries as files for other programs); it must include MimeType().
    void SetArchiveDragData(std::function<QMimeData*()> make) { archiveData_ = std::move(make); }
    // The tree a drag in progress came from (null when none is running).
    static QTreeWidget* DragSource();

signals:
    void DirectoryTreeDropped(TdirOutline* source);
    void ArchiveTreeDropped(TzipViewer* source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartDrag(QTreeWidget* tree);
    bool Accepts(QTreeWidget* target) const;

    TzipViewer* zipTree_;
    TdirOutline* dirTree_;
    const QObject* zipViewport_;
    const QObject* dirViewport_;
    QPoint pressPos_;
    QPointer<QTreeWidget> pressed_;
    std::function<QMimeData*()> archiveData_;
};
