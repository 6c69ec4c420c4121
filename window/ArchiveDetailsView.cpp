/*
 * Shows the model as a sortable table with single-row selection and translates between the view's
 * rows and catalogue indices. A change of row by the user goes out as CurrentEntryChanged, while
 * SelectEntry moves the row from outside and uses selecting_ to keep that signal quiet. Column
 * widths and row height are measured from the font, at construction and again when the font
 * changes.
 */
#include "ArchiveDetailsView.h"

#include "ArchiveDetailsModel.h"
#include "EntryInfo.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>

ArchiveDetailsView::ArchiveDetailsView(ArchiveDetailsModel* model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the view, as it leaves the tree; the arrows move between rows.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Rows of one height: a table of 100,000 rows lays out without measuring them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // The catalogue's order until a header is clicked; each click on the same header reverses.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's current indicator, so the indicator has to
    // be set to -1 before this.
    setSortingEnabled(true);
    // setModel gives the view a new selection model, so the connection can only be made after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!selecting_) emit CurrentEntryChanged(current.isValid() ? model_->EntryAt(current.row()) : -1);
    });
    FitColumns();
}

int ArchiveDetailsView::CurrentEntry() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->EntryAt(current.row()) : -1;
}

void ArchiveDetailsView::SelectEntry(int index) {
    const int row = model_->RowOf(index);
    // The selection model signals during the calls below, so the flag must be up before them and
    // down again after either branch.
    selecting_ = true;
    if (row < 0) {
        // Clears the current index as well as the selection, so CurrentEntry then gives -1.
        selectionModel()->clear();
    } else {
        const QModelIndex target = model_->index(row, 0);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    selecting_ = false;
}

void ArchiveDetailsView::FitColumns() {
    const QFontMetrics metrics(font());
    const int pad = metrics.horizontalAdvance(QLatin1Char('0')) * 2;
    // A third of the font's height is added as spacing: height 15 gives rows of 20.
    verticalHeader()->setDefaultSectionSize(metrics.height() + metrics.height() / 3);
    // The larger of the sample and the column's title. With a digit 8 wide, pad is 16: the sample
    // gets 16 extra, the title 32.
    auto width = [&](const QString& sample, int column) {
        const int title = horizontalHeader()->fontMetrics().horizontalAdvance(
                              model_->headerData(column, Qt::Horizontal).toString()) +
                          pad * 2;  // room for the sort mark
        return std::max(metrics.horizontalAdvance(sample) + pad, title);
    };
    setColumnWidth(ArchiveDetailsModel::Name, width(QStringLiteral("a rather long file name.txt"), 0));
    setColumnWidth(ArchiveDetailsModel::Folder, width(QStringLiteral("folder/subfolder"), 1));
    setColumnWidth(ArchiveDetailsModel::Size, width(QStringLiteral("00,000,000,000"), 2));
    setColumnWidth(ArchiveDetailsModel::Packed, width(QStringLiteral("00,000,000,000"), 3));
    // The sample has a minus sign because an entry packed larger than its size has a negative
    // ratio.
    setColumnWidth(ArchiveDetailsModel::Ratio, width(QStringLiteral("-100.0%"), 4));
    setColumnWidth(ArchiveDetailsModel::Method, width(QStringLiteral("Deflated(N)"), 5));
    // The locale's widest time: late in December of a late year.
    EntryInfo late;
    // DOS date: years since 1980 from bit 9, the month from bit 5, the day below. 108, 12 and 28
    // make 55708, which fits 16 bits.
    late.dosDate = static_cast<uint16_t>(((2088 - 1980) << 9) | (12 << 5) | 28);
    // DOS time counts seconds in twos, so 29 stands for 58 and the time is 23:58:58.
    late.dosTime = static_cast<uint16_t>((23 << 11) | (58 << 5) | 29);
    late.modified = 0;
    setColumnWidth(ArchiveDetailsModel::Modified, width(ModifiedText(late) + QStringLiteral("0"), 6));
    setColumnWidth(ArchiveDetailsModel::Attributes, width(QStringLiteral("*-rwxrwxrwx"), 7));
    setColumnWidth(ArchiveDetailsModel::Crc, width(QStringLiteral("DDDDDDDD"), 8));
    setColumnWidth(ArchiveDetailsModel::Comment, width(QStringLiteral("*"), 9));
}

void ArchiveDetailsView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The base class handles the event first; then widths and row height are measured with the new
    // font.
    if (event->type() == QEvent::FontChange) FitColumns();
}
