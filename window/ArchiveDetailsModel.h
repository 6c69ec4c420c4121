// The details view's table: one row per catalogue entry with its name, folder,
// sizes, ratio, method, time, attributes, CRC and a comment mark, sorted by
// the value of a column and narrowed by the name filter. Rows are kept as
// plain values and a list of row numbers, so sorting and filtering a large
// archive moves numbers, not items; the texts are made only for rows drawn.
#pragma once

#include "EntryInfo.h"
#include "NameFilter.h"

#include <QAbstractTableModel>

#include <vector>

class ArchiveEngine;

class ArchiveDetailsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Folder, Size, Packed, Ratio, Method, Modified, Attributes, Crc, Comment, ColumnCount };

    explicit ArchiveDetailsModel(QObject* parent = nullptr);

    // Every entry of the engine's catalogue, in the sort and under the filter
    // already chosen; null empties the table.
    // Link entries' targets are read as the table is made.
    void Load(ArchiveEngine* engine);
    void SetFilter(const NameFilter& filter);
    const NameFilter& Filter() const { return filter_; }

    // The catalogue index shown in `row`, -1 for none; the row showing entry
    // `index`, -1 when the filter hides it or there is none.
    int EntryAt(int row) const;
    int RowOf(int index) const;
    int Entries() const { return static_cast<int>(rows_.size()); }

    // A column below 0 gives the catalogue's order.
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        EntryInfo info;  // without its comment, which only the mark needs
        QString name;    // the title; a folder entry's last folder
        QString folder;  // the folders above it, "/" between them
        QString foldedName;
        QString foldedFolder;
        int index = 0;
        bool hasComment = false;
        bool link = false;   // a symbolic link, shown with the link mark
        QString linkTarget;  // where it leads, empty when unknown
    };
    // Below 0, 0 or above 0 as a sorts before, with or after b by the sort column.
    int Compare(const Row& a, const Row& b) const;
    // The sorted order of every row, then the rows the filter lets through.
    void Order();
    void Narrow();

    std::vector<Row> rows_;
    std::vector<int> sorted_;   // row numbers in sort order
    std::vector<int> visible_;  // the part of sorted_ the filter lets through
    std::vector<int> rowOf_;    // catalogue index -> position in visible_, or -1
    NameFilter filter_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
