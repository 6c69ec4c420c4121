// The archive window's two views of the archive, the tree and the details
// view, and the filter over both. Every command acts on the tree's selection;
// a row chosen in the details view chooses the tree item of its entry, so the
// commands, the information panel and drags work on either view alike.
#include "TMDIChild.h"

#include "ArchiveDetailsModel.h"
#include "ArchiveDetailsView.h"
#include "AsciiCase.h"
#include "DesktopFont.h"
#include "TzipViewer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace {

// The look-up key of a path as the tree files it: "\" between the parts, A-Z
// folded (the tree puts names that differ only so under one directory item).
QString TreeKey(QString path) {
    while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    return AsciiLower(path);
}

}  // namespace

void TMDIChild::BuildArchiveViews() {
    FilterEdit = new QLineEdit;
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setPlaceholderText(QStringLiteral("Filter names"));
    FilterEdit->setClearButtonEnabled(true);
    const QString hint =
        QStringLiteral("Filter, shows only the names that hold the text or match a mask (*.TXT;*.ME) (Ctrl+F)");
    FilterEdit->setStatusTip(hint);
    FilterEdit->setToolTip(hint);
    connect(FilterEdit, &QLineEdit::textChanged, this, &TMDIChild::FilterChange);

    detailsModel_ = new ArchiveDetailsModel(this);
    CtrlZipDetails = new ArchiveDetailsView(detailsModel_);
    CtrlZipDetails->setObjectName(QStringLiteral("CtrlZipDetails"));
    CtrlZipDetails->setFont(DesktopScaledFont(13, false));
    CtrlZipDetails->viewport()->installEventFilter(this);
    connect(CtrlZipDetails, &ArchiveDetailsView::CurrentEntryChanged, this, &TMDIChild::DetailsSelectionToTree);

    archiveViews_ = new QStackedWidget;
    archiveViews_->setObjectName(QStringLiteral("ArchiveViews"));
    archiveViews_->addWidget(CtrlZipFile);
    archiveViews_->addWidget(CtrlZipDetails);
}

void TMDIChild::ShowArchiveView(int view) {
    const bool details = view == kDetailsView;
    const bool focused = archiveViews_->currentWidget()->hasFocus();
    // The view out of sight takes no focus: the window's first focus goes to the one shown.
    CtrlZipFile->setFocusPolicy(details ? Qt::NoFocus : Qt::StrongFocus);
    CtrlZipDetails->setFocusPolicy(details ? Qt::StrongFocus : Qt::NoFocus);
    archiveViews_->setCurrentWidget(details ? static_cast<QWidget*>(CtrlZipDetails) : CtrlZipFile);
    if (details) {
        if (detailsStale_) LoadDetails();
        TreeSelectionToDetails();
    }
    if (focused) archiveViews_->currentWidget()->setFocus();
}

int TMDIChild::ArchiveView() const { return archiveViews_->currentWidget() == CtrlZipDetails ? kDetailsView : kTreeView; }

void TMDIChild::LoadDetails() {
    detailsModel_->Load(engine_);
    detailsStale_ = false;
}

void TMDIChild::IndexEntryItems() {
    const int count = engine_ ? engine_->Count() : 0;
    entryItems_.assign(static_cast<size_t>(count), nullptr);
    itemEntries_.clear();
    QHash<QString, QTreeWidgetItem*> directories;
    QHash<const QTreeWidgetItem*, QString> keys;
    for (int i = 1; i <= CtrlZipFile->ItemCount(); ++i) {
        QTreeWidgetItem* item = CtrlZipFile->ItemAt(i);
        if (item->childCount() == 0) {
            const int entry = TQueltOutline::DataOf(item);
            if (entry >= 0 && entry < count) entryItems_[static_cast<size_t>(entry)] = item;
            continue;
        }
        // A parent comes before its children: its key is known by then.
        const QString parentKey = item->parent() ? keys.value(item->parent()) : QString();
        const QString key =
            (parentKey.isEmpty() ? QString() : parentKey + QLatin1Char('\\')) + AsciiLower(item->text(0));
        keys.insert(item, key);
        directories.insert(key, item);
    }
    // Folder entries ("docs\"), and a file whose name a later entry took for
    // its directory, are shown by the directory item of their name.
    for (int entry = 0; entry < count; ++entry) {
        if (entryItems_[static_cast<size_t>(entry)]) continue;
        QTreeWidgetItem* item = directories.value(TreeKey(QString::fromStdString(engine_->EntryName(entry))));
        if (!item) continue;
        entryItems_[static_cast<size_t>(entry)] = item;
        if (!itemEntries_.contains(item)) itemEntries_.insert(item, entry);
    }
}

void TMDIChild::TreeSelectionToDetails() {
    if (syncingViews_ || ArchiveView() != kDetailsView) return;
    const QTreeWidgetItem* item = CtrlZipFile->currentItem();
    int entry = -1;
    if (item) entry = item->childCount() == 0 ? TQueltOutline::DataOf(item) : itemEntries_.value(item, -1);
    CtrlZipDetails->SelectEntry(entry);
}

void TMDIChild::DetailsSelectionToTree(int entry) {
    if (treeChanging_) return;
    QTreeWidgetItem* item =
        entry >= 0 && static_cast<size_t>(entry) < entryItems_.size() ? entryItems_[static_cast<size_t>(entry)] : nullptr;
    syncingViews_ = true;
    CtrlZipFile->setCurrentItem(item);
    syncingViews_ = false;
    // A folder entry without an item of its own is a directory without files:
    // the panels say nothing of it, as of every directory.
    if (!item && entry >= 0 && !busy_) {
        for (QLabel* v : values_) v->clear();
        Memo1->clear();
    }
}

void TMDIChild::FilterChange(const QString& text) {
    // A running command may still look at the tree: the filter waits for its end.
    if (busy_) {
        filterPending_ = true;
        return;
    }
    filterPending_ = false;
    const NameFilter filter(text);
    SetWaitCursor(true);
    treeChanging_ = true;
    CtrlZipFile->ApplyFilter(filter);
    treeChanging_ = false;
    detailsModel_->SetFilter(filter);
    SetWaitCursor(false);
    TreeSelectionToDetails();
}
