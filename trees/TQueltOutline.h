// The outline: a tree list whose items are numbered 1..ItemCount in display order
// (a parent before its children, collapsed ones included), each with a text, a
// level (1 = top), a 32-bit data value and ordered children. Index 0 means "none".
#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <cstdint>
#include <vector>

class TQueltOutline;

// Gives every row the outline's fixed item height, or more when the font (which
// follows the desktop's size) needs it; outlines that draw more derive from it.
class TOutlineDelegate : public QStyledItemDelegate {
public:
    explicit TOutlineDelegate(TQueltOutline* outline);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TQueltOutline* outline_;
};

class TQueltOutline : public QTreeWidget {
    Q_OBJECT
public:
    explicit TQueltOutline(QWidget* parent = nullptr);
    ~TQueltOutline() override;

    int ItemCount() const;
    QTreeWidgetItem* ItemAt(int index) const;
    int IndexOf(const QTreeWidgetItem* item) const;

    QString ItemText(int index) const;
    int ItemLevel(int index) const;
    int32_t ItemData(int index) const;
    bool HasItems(int index) const;
    bool IsItemExpanded(int index) const;
    int GetFirstChild(int index) const;
    int GetNextChild(int index) const;

    int AddTopLevel(const QString& text, int32_t data = 0);
    int AddChild(int parentIndex, const QString& text, int32_t data = 0);
    // Inserts before the given item, at that item's level.
    int Insert(int beforeIndex, const QString& text, int32_t data = 0);
    void Delete(int index);
    void Clear();
    void FullExpand();
    void FullCollapse();

    int SelectedItem() const;
    void SetSelectedItem(int index);

    QString ItemSeparator() const { return separator_; }
    void SetItemSeparator(const QString& separator) { separator_ = separator; }
    virtual QString GetItemFullPath(int index) const;

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    static QTreeWidgetItem* MakeItem(const QString& text, int32_t data);
    static int32_t DataOf(const QTreeWidgetItem* item);
    static int LevelOf(const QTreeWidgetItem* item);

private:
    void Invalidate() { orderValid_ = false; }
    void BuildOrder() const;

    QString separator_ = QStringLiteral("\\");
    int itemHeight_ = 18;
    mutable bool orderValid_ = false;
    mutable std::vector<QTreeWidgetItem*> order_;  // display order, index - 1
    mutable std::vector<int> extent_;              // items in the branch of each, itself included
    mutable QHash<const QTreeWidgetItem*, int> position_;
};
