// The details view of the archive: the catalogue as a table of one row per
// entry (ArchiveDetailsModel), a row chosen at a time, sorted by a click on a
// column's header and reversed by the next.
#pragma once

#include <QTableView>

class ArchiveDetailsModel;

class ArchiveDetailsView : public QTableView {
    Q_OBJECT
public:
    explicit ArchiveDetailsView(ArchiveDetailsModel* model, QWidget* parent = nullptr);

    ArchiveDetailsModel* Model() const { return model_; }
    // The catalogue index of the current row, -1 for none.
    int CurrentEntry() const;
    // Makes the row of entry `index` current and shows it; none when the
    // filter hides it or `index` is -1. Says nothing through CurrentEntryChanged.
    void SelectEntry(int index);
    // Column widths for the font: names wide, numbers as wide as their largest.
    void FitColumns();

signals:
    void CurrentEntryChanged(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    ArchiveDetailsModel* model_;
    bool selecting_ = false;
};
