#include "TreeDrag.h"

#include "TdirOutline.h"
#include "TzipViewer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

namespace {

QPointer<QAbstractItemView>& CurrentSource() {
    static QPointer<QAbstractItemView> source;
    return source;
}

// Whether the drag in progress came from a view of an archive (this window's or another's).
bool& SourceIsArchive() {
    static bool archive = false;
    return archive;
}

}  // namespace

TreeDrag::TreeDrag(TzipViewer* zipTree, TdirOutline* dirTree, QObject* parent)
    : QObject(parent), zipTree_(zipTree), dirTree_(dirTree) {
    AddArchiveView(zipTree);
    dirTree->viewport()->setAcceptDrops(true);
    dirTree->viewport()->installEventFilter(this);
    viewports_.append({dirTree->viewport(), dirTree});
}

void TreeDrag::AddArchiveView(QAbstractItemView* view) {
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
    viewports_.append({view->viewport(), view});
}

QAbstractItemView* TreeDrag::DragSource() { return CurrentSource().data(); }

QAbstractItemView* TreeDrag::ViewOf(const QObject* watched) const {
    for (const auto& [viewport, view] : viewports_)
        if (viewport == watched) return view;
    return nullptr;
}

bool TreeDrag::IsArchiveView(const QAbstractItemView* view) const { return view != dirTree_; }

void TreeDrag::StartDrag(QAbstractItemView* view) {
    if (!view->currentIndex().isValid()) return;
    const bool archive = IsArchiveView(view);
    QMimeData* data = archive && archiveData_ ? archiveData_() : nullptr;
    if (!data) {
        data = new QMimeData;
        data->setData(MimeType(), QByteArray(archive ? "archive" : "directory"));
    }
    auto* drag = new QDrag(view);
    drag->setMimeData(data);
    CurrentSource() = view;
    SourceIsArchive() = archive;
    drag->exec(Qt::CopyAction);
    CurrentSource() = nullptr;
}

// Only drags of this program, from the other kind of view.
bool TreeDrag::Accepts(QAbstractItemView* target) const {
    QAbstractItemView* source = DragSource();
    if (!source) return false;
    if (IsArchiveView(target)) return qobject_cast<TdirOutline*>(source) != nullptr;
    return SourceIsArchive();
}

bool TreeDrag::eventFilter(QObject* watched, QEvent* event) {
    // Compared, never asked: while the window is torn down one view may be gone
    // already when another's viewport still sends events.
    QAbstractItemView* view = ViewOf(watched);
    if (!view) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                pressPos_ = mouse->position().toPoint();
                pressed_ = view;
            } else if (mouse->button() == Qt::RightButton) {
                const QModelIndex under = view->indexAt(mouse->position().toPoint());
                if (under.isValid()) view->setCurrentIndex(under);
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressed_ == view && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                pressed_ = nullptr;
                StartDrag(view);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = nullptr;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData()->hasFormat(MimeType()) || !Accepts(view)) {
                drag->ignore();
                return true;
            }
            // The directory under the mouse is where the drop goes; show it.
            if (view == dirTree_)
                if (QTreeWidgetItem* item = dirTree_->itemAt(drag->position().toPoint())) dirTree_->setCurrentItem(item);
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasFormat(MimeType()) || !Accepts(view)) return true;
            drop->acceptProposedAction();
            // The command runs after the drag has ended, not inside it.
            QPointer<QAbstractItemView> source = DragSource();
            const bool ontoArchive = IsArchiveView(view);
            QTimer::singleShot(0, this, [this, source, ontoArchive] {
                if (!source) return;
                if (ontoArchive)
                    emit DirectoryTreeDropped(qobject_cast<TdirOutline*>(source.data()));
                else
                    emit ArchiveTreeDropped(qobject_cast<TzipViewer*>(source.data()));
            });
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
