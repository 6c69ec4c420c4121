// Dragging between the archive's views (the archive tree, the details view) and
// a directory tree: a drag starts once the mouse has moved with the left button
// held (so clicks and double clicks still work); the archive's views take drags
// from directory trees, a directory tree takes drags from the archive's views
// and selects the item under the mouse as the target.
#pragma once

#include <QObject>
#include <QPoint>
#include <QList>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QMimeData;
class QTreeWidget;
class TdirOutline;
class TzipViewer;

class TreeDrag : public QObject {
    Q_OBJECT
public:
    TreeDrag(TzipViewer* zipTree, TdirOutline* dirTree, QObject* parent);
    // Another view of the same archive, which drags and takes drops as the archive tree does.
    void AddArchiveView(QAbstractItemView* view);

    static QString MimeType() { return QStringLiteral("application/x-tarvo-tree"); }
    // What a drag from the archive tree carries besides the tree's own type
    // (the entries as files for other programs); it must include MimeType().
    void SetArchiveDragData(std::function<QMimeData*()> make) { archiveData_ = std::move(make); }
    // The view a drag in progress came from (null when none is running).
    static QAbstractItemView* DragSource();

signals:
    void DirectoryTreeDropped(TdirOutline* source);
    // The source is null when it was the details view.
    void ArchiveTreeDropped(TzipViewer* source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The view whose viewport `watched` is, or null.
    QAbstractItemView* ViewOf(const QObject* watched) const;
    bool IsArchiveView(const QAbstractItemView* view) const;
    void StartDrag(QAbstractItemView* view);
    bool Accepts(QAbstractItemView* target) const;

    TzipViewer* zipTree_;
    TdirOutline* dirTree_;
    // Viewports and their views, compared, never asked (see eventFilter).
    QList<std::pair<const QObject*, QAbstractItemView*>> viewports_;
    QPoint pressPos_;
    QPointer<QAbstractItemView> pressed_;
    std::function<QMimeData*()> archiveData_;
};
