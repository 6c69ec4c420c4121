#include "TreeDrag.h"

#include "TdirOutline.h"
#include "TzipViewer.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

namespace {

QPointer<QTreeWidget>& CurrentSource() {
    static QPointer<QTreeWidget> source;
    return source;
}

}  // namespace

TreeDrag::TreeDrag(TzipViewer* zipTree, TdirOutline* dirTree, QObject* parent)
    : QObject(parent), zipTree_(zipTree), dirTree_(dirTree), zipViewport_(zipTree->viewport()),
      dirViewport_(dirTree->viewport()) {
    for (QTreeWidget* tree : {static_cast<QTreeWidget*>(zipTree), static_cast<QTreeWidget*>(dirTree)}) {
        tree->viewport()->setAcceptDrops(true);
        tree->viewport()->installEventFilter(this);
    }
}

QTreeWidget* TreeDrag::DragSource() { return CurrentSource().data(); }

void TreeDrag::StartDrag(QTreeWidget* tree) {
    if (!tree->currentItem()) return;
    QMimeData* data = tree == zipTree_ && archiveData_ ? archiveData_() : nullptr;
    if (!data) {
        data = new QMimeData;
        data->setData(MimeType(), QByteArray(tree == zipTree_ ? "archive" : "directory"));
    }
    auto* drag = new QDrag(tree);
    drag->setMimeData(data);
    CurrentSource() = tree;
    drag->exec(Qt::CopyAction);
    CurrentSource() = nullptr;
}

// Only drags of this program, from the other kind of tree.
bool TreeDrag::Accepts(QTreeWidget* target) const {
    QTreeWidget* source = DragSource();
    if (!source) return false;
    if (target == zipTree_) return qobject_cast<TdirOutline*>(source) != nullptr;
    return qobject_cast<TzipViewer*>(source) != nullptr;
}

bool TreeDrag::eventFilter(QObject* watched, QEvent* event) {
    // Compared, never asked: while the window is torn down one tree may be gone
    // already when the other's viewport still sends events.
    QTreeWidget* tree = watched == zipViewport_   ? static_cast<QTreeWidget*>(zipTree_)
                        : watched == dirViewport_ ? static_cast<QTreeWidget*>(dirTree_)
                                                  : nullptr;
    if (!tree) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                pressPos_ = mouse->position().toPoint();
                pressed_ = tree;
            } else if (mouse->button() == Qt::RightButton) {
                if (QTreeWidgetItem* item = tree->itemAt(mouse->position().toPoint())) tree->setCurrentItem(item);
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressed_ == tree && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                pressed_ = nullptr;
                StartDrag(tree);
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
            if (!drag->mimeData()->hasFormat(MimeType()) || !Accepts(tree)) {
                drag->ignore();
                return true;
            }
            // The directory under the mouse is where the drop goes; show it.
            if (tree == dirTree_)
                if (QTreeWidgetItem* item = tree->itemAt(drag->position().toPoint())) tree->setCurrentItem(item);
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasFormat(MimeType()) || !Accepts(tree)) return true;
            drop->acceptProposedAction();
            // The command runs after the drag has ended, not inside it.
            QPointer<QTreeWidget> source = DragSource();
            const bool ontoArchive = tree == zipTree_;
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
