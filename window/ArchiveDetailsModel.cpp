/*
 * Turns the engine's catalogue into table rows and answers a Qt view's questions about them. Load
 * reads the entries into rows_, Order lists the row numbers in sort order, and Narrow copies those
 * that pass the filter into visible_ and records in rowOf_ where each entry landed. Narrow must
 * follow each Order, because visible_ is drawn from sorted_. data, EntryAt and RowOf then work
 * only through these lists, and cell texts are formatted when asked for.
 */
#include "ArchiveDetailsModel.h"

#include "ArchiveEngine.h"
#include "LinkMark.h"

#include "engine/zip_records.h"
#include "platform/attributes.h"
#include "platform/zip_names.h"

#include <QApplication>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <initializer_list>

namespace {

// The ratio as a number to sort by: an empty entry has none and comes first.
double RatioKey(const EntryInfo& e) {
    // Packed data can be larger than the original: size 10 packed to 12 gives -20. Minus infinity
    // keeps empty entries below even those, and avoids dividing by zero.
    if (e.size == 0) return -std::numeric_limits<double>::infinity();
    return 100.0 - static_cast<double>(e.packedSize) * 100.0 / static_cast<double>(e.size);
}

// Unix modes apart from DOS attributes; each by its bits.
std::pair<int, uint32_t> AttributeKey(const EntryInfo& e) {
    // Pairs compare by their first number, so ascending order puts the DOS group before the Unix
    // one. A Unix entry whose mode is 0 is sorted by its DOS attributes.
    if (e.hostSystem == platform::ZIP_HOST_UNIX && e.unixMode != 0) return {1, e.unixMode};
    return {0, e.attributes};
}

// The method number, then the deflate level its flags give.
uint32_t MethodKey(const EntryInfo& e) { return (uint32_t{e.method} << 16) | (e.flags & 0x6u); }

// An entry without a time gets the smallest value, so it comes first in ascending order.
int64_t ModifiedKey(const EntryInfo& e) { return e.modified ? *e.modified : std::numeric_limits<int64_t>::min(); }

// Numbers to the right, the comment mark in the middle, texts to the left.
Qt::Alignment ColumnAlignment(int column) {
    switch (column) {
        case ArchiveDetailsModel::Size:
        case ArchiveDetailsModel::Packed:
        case ArchiveDetailsModel::Ratio:
            return Qt::AlignRight | Qt::AlignVCenter;
        case ArchiveDetailsModel::Comment:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

ArchiveDetailsModel::ArchiveDetailsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ArchiveDetailsModel::Load(ArchiveEngine* engine) {
    beginResetModel();
    rows_.clear();
    // Narrow starts by looking up rows_ through the old visible_; row numbers left from the
    // previous catalogue could lie outside the new rows.
    visible_.clear();
    const int count = engine ? engine->Count() : 0;
    rows_.reserve(static_cast<size_t>(count));
    QString lastFolder;
    for (int i = 0; i < count; ++i) {
        Row row;
        row.index = i;
        row.info = engine->Entry(i);
        row.hasComment = !row.info.comment.empty();
        QString path = QString::fromStdString(engine->EntryName(i));
        while (path.endsWith(QLatin1Char('\\'))) path.chop(1);  // a folder entry: named by its folder
        // "docs\old\" has become "docs\old" here and gives the name "old" in folder "docs".
        // Without a backslash the result is -1, so mid(0) takes the whole text and the folder
        // stays empty.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
        row.name = path.mid(slash + 1);
        QString folder = slash < 0 ? QString() : path.left(slash).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Entries of one folder mostly follow each other: they share its text.
        if (folder == lastFolder) folder = lastFolder;
        else lastFolder = folder;
        row.folder = folder;
        // Folded once here, so that sorting and filtering need not fold the texts again at each
        // comparison.
        row.foldedName = NameFilter::Fold(row.name);
        row.foldedFolder = NameFilter::Fold(row.folder);
        if (const std::optional<std::string> target = engine->LinkTarget(i)) {
            row.link = true;
            row.linkTarget = QString::fromStdString(*target);
        }
        rows_.push_back(std::move(row));
    }
    // Row i holds catalogue index i, so one slot per row covers each index Narrow will write.
    rowOf_.assign(rows_.size(), -1);
    Order();
    Narrow();
    endResetModel();
}

// The sort order does not depend on the filter, so Narrow alone is enough. The reset makes
// attached views drop their selection and current row; a caller who wants them back must choose
// the entry again.
void ArchiveDetailsModel::SetFilter(const NameFilter& filter) {
    beginResetModel();
    filter_ = filter;
    Narrow();
    endResetModel();
}

// Unlike a reset, a layout change keeps selections: persistent indexes are noted as catalogue
// entries, then pointed at the rows where those entries land.
void ArchiveDetailsModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since a selection model may create persistent indexes in answer to
    // it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entries;
    entries.reserve(static_cast<size_t>(before.size()));
    // EntryAt reads visible_, so this must happen before Order and Narrow rewrite it.
    for (const QModelIndex& index : before) entries.push_back(EntryAt(index.row()));
    sortColumn_ = column >= 0 && column < ColumnCount ? column : -1;
    sortOrder_ = order;
    Order();
    Narrow();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const int row = RowOf(entries[static_cast<size_t>(k)]);
        after.append(row < 0 ? QModelIndex() : index(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

namespace {

template <typename T>
int Three(const T& a, const T& b) {
    // Needs only "<", so it serves numbers, bools and pairs alike; two minus infinities count as
    // equal.
    return a < b ? -1 : b < a ? 1 : 0;
}

// The first of the comparisons that finds a difference.
int Texts(std::initializer_list<std::pair<const QString*, const QString*>> pairs) {
    for (const auto& [a, b] : pairs)
        if (const int c = a->compare(*b); c != 0) return c;
    return 0;
}

}  // namespace

int ArchiveDetailsModel::Compare(const Row& a, const Row& b) const {
    const EntryInfo& x = a.info;
    const EntryInfo& y = b.info;
    // Name and Folder fall back on further texts: names that fold alike are told apart by their
    // exact spelling, then by folder. The other columns leave ties to Order.
    switch (sortColumn_) {
        case Name:
            return Texts({{&a.foldedName, &b.foldedName}, {&a.name, &b.name}, {&a.foldedFolder, &b.foldedFolder}});
        case Folder:
            return Texts({{&a.foldedFolder, &b.foldedFolder}, {&a.folder, &b.folder}, {&a.foldedName, &b.foldedName}});
        case Size: return Three(x.size, y.size);
        case Packed: return Three(x.packedSize, y.packedSize);
        case Ratio: return Three(RatioKey(x), RatioKey(y));
        case Method: return Three(MethodKey(x), MethodKey(y));
        case Modified: return Three(ModifiedKey(x), ModifiedKey(y));
        case Attributes: return Three(AttributeKey(x), AttributeKey(y));
        case Crc: return Three(x.crc, y.crc);
        case Comment: return Three(a.hasComment, b.hasComment);
        default: return 0;
    }
}

void ArchiveDetailsModel::Order() {
    sorted_.resize(rows_.size());
    for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = static_cast<int>(i);
    // The list already holds 0, 1, 2 and so on, which is the catalogue's order; sortOrder_ has no
    // effect on it.
    if (sortColumn_ < 0) return;
    // Equal values keep the catalogue's order, whichever way the column runs.
    const int direction = sortOrder_ == Qt::DescendingOrder ? -1 : 1;
    std::sort(sorted_.begin(), sorted_.end(), [this, direction](int l, int r) {
        // Descending flips the sign of the comparison but not the tie-break: equal rows 3 and 7
        // stay in that order both ways. std::sort promises nothing for equal items, so the row
        // number has to decide.
        const int c = Compare(rows_[static_cast<size_t>(l)], rows_[static_cast<size_t>(r)]) * direction;
        return c != 0 ? c < 0 : l < r;
    });
}

// With sorted_ {2, 0, 1} and a filter that drops row 0, visible_ becomes {2, 1} and rowOf_ {-1, 1,
// 0}.
void ArchiveDetailsModel::Narrow() {
    // Only entries shown until now have a position to erase, and this has to run before visible_
    // is cleared.
    for (int index : visible_) rowOf_[static_cast<size_t>(rows_[static_cast<size_t>(index)].index)] = -1;
    visible_.clear();
    if (filter_.IsEmpty()) {
        visible_ = sorted_;
    } else {
        // Walking sorted_ keeps the sort order without sorting again. The filter looks at the
        // name, not the folder.
        for (int r : sorted_)
            if (filter_.MatchesFolded(rows_[static_cast<size_t>(r)].foldedName)) visible_.push_back(r);
    }
    for (size_t k = 0; k < visible_.size(); ++k)
        rowOf_[static_cast<size_t>(rows_[static_cast<size_t>(visible_[k])].index)] = static_cast<int>(k);
}

int ArchiveDetailsModel::EntryAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= visible_.size()) return -1;
    // Two steps: the view's row gives a row number, and that row gives its catalogue index.
    return rows_[static_cast<size_t>(visible_[static_cast<size_t>(row)])].index;
}

int ArchiveDetailsModel::RowOf(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= rowOf_.size()) return -1;
    return rowOf_[static_cast<size_t>(index)];
}

int ArchiveDetailsModel::rowCount(const QModelIndex& parent) const {
    // A table is flat: cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ArchiveDetailsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ArchiveDetailsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= visible_.size()) return {};
    const Row& row = rows_[static_cast<size_t>(visible_[static_cast<size_t>(index.row())])];
    const EntryInfo& e = row.info;
    const bool volume = e.attributes & platform::FA_VOLUME;  // no time, no ratio
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(index.column()));
    if (role == Qt::ToolTipRole) {
        if (index.column() == Comment && row.hasComment) return QString::fromStdString(e.comment);
        // The full path, useful where a narrow column cuts the text: "a/b" and "c.txt" give
        // "a/b/c.txt".
        if (index.column() == Name || index.column() == Folder)
            return row.folder.isEmpty() ? row.name : row.folder + QLatin1Char('/') + row.name;
        return {};
    }
    if (role == Qt::DecorationRole && index.column() == Name && row.link) return LinkMarkIcon(QApplication::style());
    if (role != Qt::DisplayRole) return {};
    const QLocale locale;
    switch (index.column()) {
        case Name: return row.link ? LinkShownText(row.name, row.linkTarget) : row.name;
        case Folder: return row.folder;
        case Size: return locale.toString(static_cast<qulonglong>(e.size));
        case Packed: return locale.toString(static_cast<qulonglong>(e.packedSize));
        case Ratio: return volume ? QString() : RatioText(e.size, e.packedSize);
        case Method: return MethodName(e.method, e.flags);
        case Modified: return ModifiedText(e, locale);
        case Attributes: return EntryAttributeText(e);
        case Crc: return CrcText(e.crc);
        case Comment: return row.hasComment ? QStringLiteral("*") : QString();
        default: return {};
    }
}

QVariant ArchiveDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::InitialSortOrderRole) return static_cast<int>(Qt::AscendingOrder);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
    if (role != Qt::DisplayRole) return {};
    // The titles must stand in the order of enum Column. One too few would still compile and leave
    // a null pointer at the end.
    static const char* const kTitles[ColumnCount] = {"Name",     "Folder",   "Size",       "Packed", "Ratio",
                                                     "Method",   "Modified", "Attributes", "CRC",    "Comment"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}
