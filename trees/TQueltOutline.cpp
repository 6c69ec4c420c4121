#include "TQueltOutline.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

// Gives every row the outline's fixed item height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    explicit FixedHeightDelegate(TQueltOutline* outline) : QStyledItemDelegate(outline), outline_(outline) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(outline_->ItemHeight());
        return size;
    }

private:
    const TQueltOutline* outline_;
};

}  // namespace

TQueltOutline::TQueltOutline(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    QAbstractItemModel* m = model();
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { Invalidate(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { Invalidate(); });
    connect(m, &QAbstractItemModel::rowsMoved, this, [this] { Invalidate(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { Invalidate(); });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { Invalidate(); });
}

// The view empties its model after this object is gone; the handlers must not run then.
TQueltOutline::~TQueltOutline() { model()->disconnect(this); }

void TQueltOutline::SetItemHeight(int height) {
    itemHeight_ = height;
    doItemsLayout();
}

QTreeWidgetItem* TQueltOutline::MakeItem(const QString& text, int32_t data) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, Qt::UserRole, data);
    return item;
}

int32_t TQueltOutline::DataOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

int TQueltOutline::LevelOf(const QTreeWidgetItem* item) {
    int level = 0;
    for (; item; item = item->parent()) ++level;
    return level;
}

void TQueltOutline::BuildOrder() const {
    if (orderValid_) return;
    order_.clear();
    position_.clear();
    std::vector<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        order_.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
    }
    position_.reserve(static_cast<qsizetype>(order_.size()));
    for (size_t i = 0; i < order_.size(); ++i) position_.insert(order_[i], static_cast<int>(i) + 1);
    orderValid_ = true;
}

int TQueltOutline::ItemCount() const {
    BuildOrder();
    return static_cast<int>(order_.size());
}

QTreeWidgetItem* TQueltOutline::ItemAt(int index) const {
    BuildOrder();
    if (index < 1 || index > static_cast<int>(order_.size())) return nullptr;
    return order_[static_cast<size_t>(index) - 1];
}

int TQueltOutline::IndexOf(const QTreeWidgetItem* item) const {
    if (!item) return 0;
    BuildOrder();
    return position_.value(item, 0);
}

QString TQueltOutline::ItemText(int index) const {
    const QTreeWidgetItem* item = ItemAt(index);
    return item ? item->text(0) : QString();
}

int TQueltOutline::ItemLevel(int index) const { return LevelOf(ItemAt(index)); }

int32_t TQueltOutline::ItemData(int index) const { return DataOf(ItemAt(index)); }

bool TQueltOutline::HasItems(int index) const {
    const QTreeWidgetItem* item = ItemAt(index);
    return item && item->childCount() > 0;
}

bool TQueltOutline::IsItemExpanded(int index) const {
    const QTreeWidgetItem* item = ItemAt(index);
    return item && item->isExpanded();
}

int TQueltOutline::GetFirstChild(int index) const {
    const QTreeWidgetItem* item = ItemAt(index);
    return item && item->childCount() > 0 ? IndexOf(item->child(0)) : 0;
}

int TQueltOutline::GetNextChild(int index) const {
    const QTreeWidgetItem* item = ItemAt(index);
    if (!item) return 0;
    if (QTreeWidgetItem* parent = item->parent()) {
        const int i = parent->indexOfChild(const_cast<QTreeWidgetItem*>(item));
        return i + 1 < parent->childCount() ? IndexOf(parent->child(i + 1)) : 0;
    }
    const int i = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    return i + 1 < topLevelItemCount() ? IndexOf(topLevelItem(i + 1)) : 0;
}

int TQueltOutline::AddTopLevel(const QString& text, int32_t data) {
    QTreeWidgetItem* item = MakeItem(text, data);
    addTopLevelItem(item);
    return IndexOf(item);
}

int TQueltOutline::AddChild(int parentIndex, const QString& text, int32_t data) {
    QTreeWidgetItem* parent = ItemAt(parentIndex);
    if (!parent) return AddTopLevel(text, data);
    QTreeWidgetItem* item = MakeItem(text, data);
    parent->addChild(item);
    return IndexOf(item);
}

int TQueltOutline::Insert(int beforeIndex, const QString& text, int32_t data) {
    QTreeWidgetItem* before = ItemAt(beforeIndex);
    if (!before) return AddTopLevel(text, data);
    QTreeWidgetItem* item = MakeItem(text, data);
    if (QTreeWidgetItem* parent = before->parent())
        parent->insertChild(parent->indexOfChild(before), item);
    else
        insertTopLevelItem(indexOfTopLevelItem(before), item);
    return IndexOf(item);
}

void TQueltOutline::Delete(int index) { delete ItemAt(index); }

void TQueltOutline::Clear() {
    clear();
    Invalidate();
}

void TQueltOutline::FullExpand() { expandAll(); }

void TQueltOutline::FullCollapse() { collapseAll(); }

int TQueltOutline::SelectedItem() const { return IndexOf(currentItem()); }

void TQueltOutline::SetSelectedItem(int index) {
    if (QTreeWidgetItem* item = ItemAt(index)) {
        setCurrentItem(item);
        scrollToItem(item);
    }
}

QString TQueltOutline::GetItemFullPath(int index) const {
    QStringList parts;
    for (const QTreeWidgetItem* item = ItemAt(index); item; item = item->parent()) parts.prepend(item->text(0));
    return parts.join(separator_);
}
