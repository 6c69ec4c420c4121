#include "TDirFileOutline.h"

#include "AsciiCase.h"

TDirFileOutline::TDirFileOutline(QWidget* parent) : TQueltOutline(parent) {
    setRootIsDecorated(true);
    // Items changed by anyone else make the per-parent index stale.
    auto drop = [this] {
        if (!ownChange_) ForgetIndex();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, drop);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, drop);
    connect(model(), &QAbstractItemModel::modelReset, this, drop);
}

TDirFileOutline::~TDirFileOutline() { model()->disconnect(this); }

void TDirFileOutline::ForgetIndex() {
    index_.clear();
    lastDirectoryValid_ = false;
}

void TDirFileOutline::BeginBulkInsert() {
    bulk_ = true;
    pendingTop_.clear();
    for (int i = 0; i < topLevelItemCount(); ++i) pendingTop_.append(topLevelItem(i));
    ownChange_ = true;
    while (topLevelItemCount() > 0) takeTopLevelItem(topLevelItemCount() - 1);
    ownChange_ = false;
}

void TDirFileOutline::EndBulkInsert() {
    bulk_ = false;
    ownChange_ = true;
    addTopLevelItems(pendingTop_);
    ownChange_ = false;
    pendingTop_.clear();
}

int TDirFileOutline::ChildCountOf(QTreeWidgetItem* parent) const {
    if (parent) return parent->childCount();
    return bulk_ ? static_cast<int>(pendingTop_.size()) : topLevelItemCount();
}

QTreeWidgetItem* TDirFileOutline::ChildOf(QTreeWidgetItem* parent, int i) const {
    if (parent) return parent->child(i);
    return bulk_ ? pendingTop_.at(i) : topLevelItem(i);
}

int TDirFileOutline::PositionIn(QTreeWidgetItem* parent, QTreeWidgetItem* child) const {
    if (parent) return parent->indexOfChild(child);
    return bulk_ ? static_cast<int>(pendingTop_.indexOf(child)) : indexOfTopLevelItem(child);
}

void TDirFileOutline::InsertChildAt(QTreeWidgetItem* parent, int pos, QTreeWidgetItem* item) {
    ownChange_ = true;
    if (parent)
        parent->insertChild(pos, item);
    else if (bulk_)
        pendingTop_.insert(pos, item);
    else
        insertTopLevelItem(pos, item);
    ownChange_ = false;
}

TDirFileOutline::ChildIndex& TDirFileOutline::IndexFor(QTreeWidgetItem* parent) {
    auto it = index_.find(parent);
    if (it != index_.end()) return *it;
    ChildIndex& index = index_[parent];
    const int n = ChildCountOf(parent);
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* child = ChildOf(parent, i);
        const QString key = LowerName(child->text(0));
        if (!index.byName.contains(key)) index.byName.insert(key, child);
    }
    ExtendPrefix(parent, index);
    return index;
}

// Grows the run of leading children that have children, noting whether it stays sorted.
void TDirFileOutline::ExtendPrefix(QTreeWidgetItem* parent, ChildIndex& index) {
    const int n = ChildCountOf(parent);
    while (index.dirPrefix < n && ChildOf(parent, index.dirPrefix)->childCount() > 0) {
        if (index.dirPrefix > 0 && index.prefixSorted &&
            UpperKey(ChildOf(parent, index.dirPrefix - 1)->text(0)) >
                UpperKey(ChildOf(parent, index.dirPrefix)->text(0)))
            index.prefixSorted = false;
        ++index.dirPrefix;
    }
}

QTreeWidgetItem* TDirFileOutline::FindOrAddDirectory(QTreeWidgetItem* parent, const QString& name) {
    ChildIndex& index = IndexFor(parent);
    const QString lower = LowerName(name);
    if (QTreeWidgetItem* found = index.byName.value(lower, nullptr)) return found;

    // The new directory goes before the first file or the first greater directory.
    const QByteArray upper = UpperKey(name);
    int pos = 0;
    if (index.prefixSorted) {
        int lo = 0, hi = index.dirPrefix;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (UpperKey(ChildOf(parent, mid)->text(0)) > upper)
                hi = mid;
            else
                lo = mid + 1;
        }
        pos = lo;
    } else {
        const int n = ChildCountOf(parent);
        while (pos < n) {
            QTreeWidgetItem* child = ChildOf(parent, pos);
            if (child->childCount() == 0 || UpperKey(child->text(0)) > upper) break;
            ++pos;
        }
    }
    QTreeWidgetItem* item = MakeItem(name, 0);
    const bool parentWasEmpty = parent && parent->childCount() == 0;
    InsertChildAt(parent, pos, item);
    // It counts as a directory at once: its first child follows in the same call.
    ++index.dirPrefix;
    index.byName.insert(lower, item);
    if (parentWasEmpty) NoteFirstChild(parent);
    return item;
}

QTreeWidgetItem* TDirFileOutline::AddFile(QTreeWidgetItem* parent, const QString& name, int32_t data) {
    ChildIndex& index = IndexFor(parent);
    const bool parentWasEmpty = parent && parent->childCount() == 0;
    QTreeWidgetItem* item = MakeItem(name, data);
    InsertChildAt(parent, ChildCountOf(parent), item);
    const QString lower = LowerName(name);
    if (!index.byName.contains(lower)) index.byName.insert(lower, item);
    if (parentWasEmpty) NoteFirstChild(parent);
    return item;
}

// A file item that received a child is a directory from now on; it may extend its
// parent's leading run of directories.
void TDirFileOutline::NoteFirstChild(QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item->parent();
    auto it = index_.find(parent);
    if (it == index_.end()) return;
    if (PositionIn(parent, item) == it->dirPrefix) ExtendPrefix(parent, *it);
}

QTreeWidgetItem* TDirFileOutline::AddPathItem(const QString& path, int32_t data) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('\\'))) return nullptr;
    const qsizetype lastSeparator = path.lastIndexOf(QLatin1Char('\\'));
    const QStringView directory = QStringView(path).left(std::max<qsizetype>(lastSeparator, 0));
    // Archives keep the entries of a directory together: the directory of the
    // previous entry, looked up once, serves every file after it.
    QTreeWidgetItem* parent = nullptr;
    if (lastSeparator >= 0 && lastDirectoryValid_ && directory == lastDirectory_) {
        parent = lastParent_;
    } else if (lastSeparator >= 0) {
        qsizetype start = 0;
        while (start <= lastSeparator) {
            const qsizetype end = path.indexOf(QLatin1Char('\\'), start);
            parent = FindOrAddDirectory(parent, path.mid(start, end - start));
            start = end + 1;
        }
        lastDirectory_ = directory.toString();
        lastParent_ = parent;
        lastDirectoryValid_ = true;
    }
    return AddFile(parent, path.mid(lastSeparator + 1), data);
}
