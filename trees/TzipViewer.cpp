#include "TzipViewer.h"

#include "AsciiCase.h"
#include "LinkMark.h"

#include <QApplication>

namespace {

// Link items show the link mark and where they lead after their own text,
// which stays the entry's title for every look-up.
class LinkMarkDelegate : public TOutlineDelegate {
public:
    explicit LinkMarkDelegate(TzipViewer* tree) : TOutlineDelegate(tree), tree_(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        TOutlineDelegate::initStyleOption(option, index);
        const QVariant target = index.data(TzipViewer::kLinkTargetRole);
        if (!target.isValid()) return;
        option->text = LinkShownText(option->text, target.toString());
        option->icon = LinkMarkIcon(tree_->style());
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    const TzipViewer* tree_;
};

}  // namespace

#include <vector>

TzipViewer::TzipViewer(QWidget* parent) : TDirFileOutline(parent) {
    // Top-level directories get their expand mark like every other level.
    setRootIsDecorated(true);
    setItemDelegate(new LinkMarkDelegate(this));
}


TzipViewer::~TzipViewer() {
    if (zipFile_) zipFile_->SetEvents(nullptr);
}

void TzipViewer::SetZipFile(std::unique_ptr<ArchiveCatalog> engine) {
    if (zipFile_) zipFile_->SetEvents(nullptr);
    zipFile_ = std::move(engine);
    if (zipFile_) zipFile_->SetEvents(this);
}

void TzipViewer::SetFilename(const QString& value) {
    if (value == filename_) return;
    if (zipFile_) {
        if (value.isEmpty())
            zipFile_->Close();
        else if (zipFile_->Open(value.toStdString()))
            ReadFileNames();
    }
    filename_ = value;
}

void TzipViewer::ReadFileNames() {
    Clear();
    const int n = zipFile_ ? zipFile_->Count() : 0;
    DoStatusMessage(QStringLiteral("Reading file names..."));
    setUpdatesEnabled(false);
    BeginBulkInsert();
    int reported = -1;
    for (int i = 0; i < n; ++i) {
        // Names keep their case: on this system a lower-cased name is another file's.
        QTreeWidgetItem* item = AddPathItem(QString::fromStdString(zipFile_->EntryName(i)), i);
        if (item)
            if (const std::optional<std::string> target = zipFile_->LinkTarget(i))
                item->setData(0, kLinkTargetRole, QString::fromStdString(*target));
        // 1..100 over the entries; only changes are reported, so a large archive
        // does not repaint the gauge once per entry.
        const int percent = static_cast<int>((static_cast<int64_t>(i) + 1) * 100 / n);
        if (percent != reported) {
            reported = percent;
            DoProgress(static_cast<uint16_t>(percent));
        }
    }
    EndBulkInsert();
    DoStatusMessage(QString());
    DoProgress(0);
    FullExpand();
    if (!filter_.IsEmpty()) ApplyFilter(filter_);
    setUpdatesEnabled(true);
}

void TzipViewer::LocateItem(const QString& prefix, bool fromTop) {
    const QString wanted = AsciiLower(prefix);
    const int count = ItemCount();
    if (count == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int start = fromTop ? 1 : SelectedItem() + 1;
    const bool filtered = !filter_.IsEmpty();
    for (int i = start; i <= count; ++i) {
        QTreeWidgetItem* item = ItemAt(i);
        if (AsciiLower(item->text(0)).startsWith(wanted) && !(filtered && FilteredOut(item))) {
            SetSelectedItem(i);
            break;
        }
    }
    QApplication::restoreOverrideCursor();
}

void TzipViewer::ApplyFilter(const NameFilter& filter) {
    filter_ = filter;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    FilterBranch(invisibleRootItem(), QModelIndex(), true);
    if (QTreeWidgetItem* current = currentItem(); current && FilteredOut(current)) {
        clearSelection();
        setCurrentItem(nullptr);
    }
    setUpdatesEnabled(updates);
}

bool TzipViewer::FilterBranch(QTreeWidgetItem* parent, const QModelIndex& parentIndex, bool always) {
    const int n = parent->childCount();
    std::vector<char> shown(static_cast<size_t>(n));
    bool any = false;
    for (int row = 0; row < n; ++row) {
        QTreeWidgetItem* child = parent->child(row);
        const bool visible = child->childCount() > 0 ? FilterBranch(child, model()->index(row, 0, parentIndex), false)
                                                     : filter_.Matches(child->text(0));
        shown[static_cast<size_t>(row)] = visible;
        any = any || visible;
    }
    if (any || always)
        for (int row = 0; row < n; ++row) {
            const bool hide = !shown[static_cast<size_t>(row)];
            if (isRowHidden(row, parentIndex) != hide) setRowHidden(row, parentIndex, hide);
        }
    return any;
}

bool TzipViewer::FilteredOut(const QTreeWidgetItem* item) const {
    for (; item; item = item->parent())
        if (item->isHidden()) return true;
    return false;
}

void TzipViewer::DoProgress(uint16_t percent) { emit Progress(this, percent); }

void TzipViewer::DoOverAllProgress(uint16_t percent) { emit OverAllProgress(this, percent); }

void TzipViewer::DoStatusMessage(const QString& text) {
    const QString copy = text;
    emit StatusMessage(this, copy);
}
