#include "TQueltOutline.h"

#include <QHeaderView>

#include <algorithm>

TOutlineDelegate::TOutlineDelegate(TQueltOutline* outline) : QStyledItemDelegate(outline), outline_(outline) {}

QSize TOutlineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(outline_->ItemHeight(), option.fontMetrics.height()));
    return size;
}

TQueltOutline::TQueltOutline(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setItemDelegate(new TOutlineDelegate(this));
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

namespace {

// An outline item keeps its text and data value in members: the general item
// stores each role in a list of variants, which costs several allocations per
// item and dominated filling trees of many thousand entries. Other roles (and
// changes made while in a view, which the view must hear of) go through the
// general item as before.
class OutlineItem : public QTreeWidgetItem {
public:
    OutlineItem(const QString& text, int32_t data) : QTreeWidgetItem(kType), text_(text), data_(data) {}

    QVariant data(int column, int role) const override {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) return text_;
        if (column == 0 && role == Qt::UserRole) return data_;
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) text_ = value.toString();
        else if (column == 0 && role == Qt::UserRole) data_ = value.toInt();
        QTreeWidgetItem::setData(column, role, value);
    }
    QTreeWidgetItem* clone() const override { return new OutlineItem(text_, data_); }

    int32_t Data() const { return data_; }
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

private:
    QString text_;
    int32_t data_;
};

}  // namespace

QTreeWidgetItem* TQueltOutline::MakeItem(const QString& text, int32_t data) { return new OutlineItem(text, data); }

int32_t TQueltOutline::DataOf(const QTreeWidgetItem* item) {
    if (!item) return 0;
    if (item->type() == OutlineItem::kType) return static_cast<const OutlineItem*>(item)->Data();
    return item->data(0, Qt::UserRole).toInt();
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
    // Children follow their parent: from the last item up, each branch's size
    // is complete before it is added to its parent's.
    extent_.assign(order_.size(), 1);
    for (size_t i = order_.size(); i-- > 0;) {
        if (QTreeWidgetItem* parent = order_[i]->parent())
            extent_[static_cast<size_t>(position_.value(parent)) - 1] += extent_[i];
    }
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

// The next sibling is the item after the branch: no search among the siblings,
// which made walking a folder of many thousand files quadratic.
int TQueltOutline::GetNextChild(int index) const {
    const QTreeWidgetItem* item = ItemAt(index);
    if (!item) return 0;
    const int next = index + extent_[static_cast<size_t>(index) - 1];
    const QTreeWidgetItem* after = ItemAt(next);
    return after && after->parent() == item->parent() ? next : 0;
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

// Every item with children, expanded while a full layout is pending: the view then
// only notes each one and lays the whole tree out once, instead of once per item.
void TQueltOutline::FullExpand() {
    scheduleDelayedItemsLayout();
    std::vector<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        if (item->childCount() == 0) continue;
        item->setExpanded(true);
        for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
    }
}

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
