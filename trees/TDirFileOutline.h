// The outline that files backslash-separated paths into a tree of directory and
// file items: directories first, sorted by their upper-cased names, then files in
// the order they were added. Look-ups are indexed per parent, so filling a tree
// costs about n log n instead of n squared.
#pragma once

#include "TQueltOutline.h"

#include <QByteArray>
#include <QHash>
#include <QList>

class TDirFileOutline : public TQueltOutline {
    Q_OBJECT
public:
    explicit TDirFileOutline(QWidget* parent = nullptr);
    ~TDirFileOutline() override;

    // Adds one file item for Path, creating the missing directory items, and
    // returns it; a path ending in "\" (a directory entry) adds nothing.
    QTreeWidgetItem* AddPathItem(const QString& path, int32_t data);

protected:
    // Between these two calls new top-level items are collected off the widget,
    // so a large tree is handed to the view once.
    void BeginBulkInsert();
    void EndBulkInsert();

private:
    struct ChildIndex {
        QHash<QString, QTreeWidgetItem*> byName;  // lower-cased name -> first such child
        int dirPrefix = 0;                           // leading children that have children
        bool prefixSorted = true;                    // those leading children are in key order
    };

    int ChildCountOf(QTreeWidgetItem* parent) const;
    QTreeWidgetItem* ChildOf(QTreeWidgetItem* parent, int i) const;
    int PositionIn(QTreeWidgetItem* parent, QTreeWidgetItem* child) const;
    void InsertChildAt(QTreeWidgetItem* parent, int pos, QTreeWidgetItem* item);
    ChildIndex& IndexFor(QTreeWidgetItem* parent);
    void ExtendPrefix(QTreeWidgetItem* parent, ChildIndex& index);

    QTreeWidgetItem* FindOrAddDirectory(QTreeWidgetItem* parent, const QString& name);
    QTreeWidgetItem* AddFile(QTreeWidgetItem* parent, const QString& name, int32_t data);
    void NoteFirstChild(QTreeWidgetItem* item);
    // The index and the directory remembered from the last path no longer hold.
    void ForgetIndex();

    QHash<QTreeWidgetItem*, ChildIndex> index_;  // key nullptr: the top level
    bool bulk_ = false;
    bool ownChange_ = false;
    QList<QTreeWidgetItem*> pendingTop_;
    QString lastDirectory_;  // directory part of the last path added, as it was written
    QTreeWidgetItem* lastParent_ = nullptr;
    bool lastDirectoryValid_ = false;
};
