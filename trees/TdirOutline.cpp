#include "TdirOutline.h"

#include "AsciiCase.h"
#include "DisketteDirectorySource.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

TdirOutline::TdirOutline(QWidget* parent) : TQueltOutline(parent) {
    scanPath_ = QDir::currentPath();
    homePath_ = QDir::homePath();
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(true);
    // The view's own expand and collapse (the branch arrows) read and forget
    // directories just like the keys do.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (toggling_) return;
        toggling_ = true;
        ReadInto(item);
        toggling_ = false;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (toggling_) return;
        toggling_ = true;
        Collapse(item);
        toggling_ = false;
    });
    // Changes come in bursts (an extraction writes many files): the directories
    // are re-read once the burst pauses.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(150);
    connect(&refreshTimer_, &QTimer::timeout, this, &TdirOutline::RefreshChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        changed_.insert(path);
        refreshTimer_.start();
    });
    // The diskette drives the program installed at start, read from their media.
    auto diskettes = std::make_shared<DisketteDirectorySource>();
    disketteLetters_ = diskettes->Letters();
    disketteSource_ = std::move(diskettes);
    FillDrives();
}

void TdirOutline::SetDisketteDrives(const QStringList& letters, std::shared_ptr<DirectorySource> source) {
    disketteLetters_ = letters;
    disketteSource_ = source ? std::move(source) : std::make_shared<EmptyDirectorySource>();
    FillDrives();
}

void TdirOutline::FillDrives() {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    changed_.clear();
    Clear();
    drives_.clear();
    drives_.push_back({QStringLiteral("/"), QStringLiteral("/"), false});
    if (!homePath_.isEmpty() && homePath_ != QLatin1String("/")) drives_.push_back({homePath_, homePath_, false});
    for (const QString& letter : disketteLetters_) {
        const QString text = letter.toLower() + QLatin1Char(':');
        drives_.push_back({text, text, true});
    }
    for (size_t i = 0; i < drives_.size(); ++i) {
        QTreeWidgetItem* item = MakeItem(drives_[i].text, static_cast<int32_t>(i));
        addTopLevelItem(item);
        AddPlaceholder(item);
    }
}

const TdirOutline::Drive* TdirOutline::DriveOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    while (item->parent()) item = item->parent();
    const int i = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    return i >= 0 && i < static_cast<int>(drives_.size()) ? &drives_[static_cast<size_t>(i)] : nullptr;
}

QString TdirOutline::FullPathOf(const QTreeWidgetItem* item) const {
    const Drive* drive = DriveOf(item);
    if (!drive) return QString();
    QStringList parts;
    for (; item && item->parent(); item = item->parent()) parts.prepend(item->text(0));
    if (parts.isEmpty()) return drive->root;
    const QString separator = drive->diskette ? ItemSeparator() : QStringLiteral("/");
    QString base = drive->root;
    if (!base.endsWith(separator)) base += separator;
    return base + parts.join(separator);
}

QString TdirOutline::GetItemFullPath(int index) const { return FullPathOf(ItemAt(index)); }

void TdirOutline::ClearChildren(QTreeWidgetItem* item) {
    Unwatch(item, false);
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
}

void TdirOutline::Watch(const QTreeWidgetItem* item) {
    const Drive* drive = DriveOf(item);
    if (!drive || drive->diskette) return;
    const QString path = FullPathOf(item);
    if (!watcher_.directories().contains(path)) watcher_.addPath(path);
}

void TdirOutline::Unwatch(const QTreeWidgetItem* item, bool itself) {
    const QStringList watched = watcher_.directories();
    const Drive* drive = watched.isEmpty() ? nullptr : DriveOf(item);
    if (!drive || drive->diskette) return;
    const QString path = FullPathOf(item);
    const QString below = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    QStringList gone;
    for (const QString& w : watched)
        if ((itself && w == path) || w.startsWith(below)) gone << w;
    if (!gone.isEmpty()) watcher_.removePaths(gone);
}

namespace {

// The run of digits, or of other characters, that starts at `at`.
QStringView Run(QStringView name, qsizetype at) {
    const bool digits = name[at].isDigit();
    qsizetype end = at;
    while (end < name.size() && name[end].isDigit() == digits) ++end;
    return name.mid(at, end - at);
}

// Names compared run by run: numbers by their value, the text between them in
// the user's language with the case aside.
int CompareNames(QStringView a, QStringView b) {
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView ra = Run(a, i), rb = Run(b, j);
        i += ra.size();
        j += rb.size();
        int order = 0;
        if (ra[0].isDigit() && rb[0].isDigit()) {
            qsizetype za = 0, zb = 0;
            while (za + 1 < ra.size() && ra[za] == QLatin1Char('0')) ++za;
            while (zb + 1 < rb.size() && rb[zb] == QLatin1Char('0')) ++zb;
            const QStringView na = ra.mid(za), nb = rb.mid(zb);
            order = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            order = collator.compare(ra, rb);
        }
        if (order != 0) return order;
    }
    return (a.size() - i > 0) - (b.size() - j > 0);
}

}  // namespace

bool TdirOutline::ListedBefore(const QString& a, const QString& b) {
    const int order = CompareNames(a, b);
    return order != 0 ? order < 0 : a < b;  // names equal to the reader: a fixed order all the same
}

void TdirOutline::AddPlaceholder(QTreeWidgetItem* item) { item->addChild(MakeItem(PlaceholderText(), 0)); }

void TdirOutline::Collapse(QTreeWidgetItem* item) {
    Unwatch(item, true);
    ClearChildren(item);
    AddPlaceholder(item);
    item->setExpanded(false);
}

std::vector<DirectoryEntry> TdirOutline::ListedEntries(const QTreeWidgetItem* item) {
    const Drive* drive = DriveOf(item);
    if (!drive) return {};
    const QString path = FullPathOf(item);
    const QString separator = drive->diskette ? ItemSeparator() : QStringLiteral("/");
    scanPath_ = path.endsWith(separator) ? path : path + separator;
    std::vector<DirectoryEntry> entries = (drive->diskette ? disketteSource_ : hostSource_)->Read(scanPath_);
    std::erase_if(entries, [this](const DirectoryEntry& e) {
        return e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String("..") ||
               (!e.isDirectory && !showFiles_);
    });
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        if (a.isDirectory != b.isDirectory) return a.isDirectory;
        return ListedBefore(a.name, b.name);
    });
    return entries;
}

// Replaces the item's children by the directory's entries.
void TdirOutline::ReadInto(QTreeWidgetItem* item) {
    ClearChildren(item);
    QList<QTreeWidgetItem*> children;
    for (const DirectoryEntry& e : ListedEntries(item)) {
        QTreeWidgetItem* child = MakeItem(e.name, 0);
        if (e.isDirectory) AddPlaceholder(child);
        children.append(child);
    }
    item->addChildren(children);
    if (item->childCount() > 0) {
        item->setExpanded(true);
        Watch(item);
    } else {
        AddPlaceholder(item);
        item->setExpanded(false);
    }
}

// Entries that stay keep their items (an expanded directory stays expanded, the
// selection stays where it was); new ones come in at their places.
void TdirOutline::Refresh(QTreeWidgetItem* item) {
    if (!item->isExpanded()) return;
    const std::vector<DirectoryEntry> entries = ListedEntries(item);
    const bool was = toggling_;
    toggling_ = true;
    if (entries.empty()) {
        Collapse(item);
        toggling_ = was;
        return;
    }
    // A child is the same entry when name and kind (a directory has children) agree.
    const auto key = [](const QString& name, bool directory) { return (directory ? u'd' : u'f') + name; };
    QSet<QString> wanted;
    for (const DirectoryEntry& e : entries) wanted.insert(key(e.name, e.isDirectory));
    for (int i = item->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = item->child(i);
        if (wanted.contains(key(child->text(0), child->childCount() > 0))) continue;
        Unwatch(child, true);
        delete child;
    }
    QHash<QString, QTreeWidgetItem*> kept;
    for (int i = 0; i < item->childCount(); ++i)
        kept.insert(key(item->child(i)->text(0), item->child(i)->childCount() > 0), item->child(i));
    int at = 0;
    for (const DirectoryEntry& e : entries) {
        QTreeWidgetItem* child = kept.value(key(e.name, e.isDirectory));
        if (!child) {
            child = MakeItem(e.name, 0);
            if (e.isDirectory) AddPlaceholder(child);
            item->insertChild(at, child);
        } else if (item->indexOfChild(child) != at) {
            // Only an order that changed under the item moves it.
            const bool expanded = child->isExpanded();
            item->insertChild(at, item->takeChild(item->indexOfChild(child)));
            child->setExpanded(expanded);
        }
        ++at;
    }
    toggling_ = was;
}

// The home folder is also shown below the root: a directory may have several items.
QList<QTreeWidgetItem*> TdirOutline::ItemsOfPath(const QString& path) const {
    QList<QTreeWidgetItem*> found, pending;
    for (int i = 0; i < topLevelItemCount(); ++i) pending << topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        if (!item->isExpanded()) continue;
        const QString itemPath = FullPathOf(item);
        if (itemPath == path) found << item;
        else if (path.startsWith(itemPath.endsWith(QLatin1Char('/')) ? itemPath : itemPath + QLatin1Char('/')))
            for (int i = 0; i < item->childCount(); ++i) pending << item->child(i);
    }
    return found;
}

void TdirOutline::RefreshChanged() {
    const QSet<QString> paths = std::exchange(changed_, {});
    for (const QString& path : paths)
        for (QTreeWidgetItem* item : ItemsOfPath(path)) Refresh(item);
}

void TdirOutline::Toggle(QTreeWidgetItem* item) {
    if (!item || item->childCount() == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    toggling_ = true;
    if (item->isExpanded())
        Collapse(item);
    else
        ReadInto(item);
    toggling_ = false;
    QApplication::restoreOverrideCursor();
}

void TdirOutline::ToggleDirectory(int index) { Toggle(ItemAt(index)); }

QString TdirOutline::SelectedDirectory() const {
    const QTreeWidgetItem* item = currentItem();
    if (!item) return QString();
    const QString path = FullPathOf(item);
    if (item->childCount() > 0) return path;
    const Drive* drive = DriveOf(item);
    const QString separator = drive && drive->diskette ? ItemSeparator() : QStringLiteral("/");
    const qsizetype cut = path.lastIndexOf(separator);
    // A file right below the root lives in "/", not in "".
    if (cut == 0 && separator == QLatin1String("/")) return QStringLiteral("/");
    return cut < 0 ? path : path.left(cut);
}

QTreeWidgetItem* TdirOutline::FindChild(QTreeWidgetItem* parent, const QString& name) {
    // Host names are case-sensitive: an exact match wins over a case-folded one.
    QTreeWidgetItem* folded = nullptr;
    const QString lower = AsciiLower(name);
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (child->text(0) == name) return child;
        if (!folded && AsciiLower(child->text(0)) == lower) folded = child;
    }
    return folded;
}

void TdirOutline::OpenPath(const QString& path) {
    if (path.isEmpty()) return;
    // The drive: a diskette letter, else the host drive whose root is the longest prefix.
    int driveIndex = -1;
    QString rest;
    for (size_t i = 0; i < drives_.size(); ++i) {
        const Drive& d = drives_[i];
        if (d.diskette) {
            if (path.left(2).compare(d.root, Qt::CaseInsensitive) == 0) {
                driveIndex = static_cast<int>(i);
                rest = path.mid(2);
                break;
            }
            continue;
        }
        const bool under = d.root == QLatin1String("/")
                               ? path.startsWith(QLatin1Char('/'))
                               : path == d.root || path.startsWith(d.root + QLatin1Char('/'));
        if (under && (driveIndex < 0 || d.root.size() > drives_[static_cast<size_t>(driveIndex)].root.size())) {
            driveIndex = static_cast<int>(i);
            rest = path.mid(d.root.size());
        }
    }
    if (driveIndex < 0) return;
    const bool diskette = drives_[static_cast<size_t>(driveIndex)].diskette;
    const QStringList parts = rest.split(diskette ? QRegularExpression(QStringLiteral("[\\\\/]")) : QRegularExpression(QStringLiteral("/")),
                                         Qt::SkipEmptyParts);

    // Items on the way are expanded, never collapsed again by a second visit.
    QTreeWidgetItem* item = topLevelItem(driveIndex);
    setCurrentItem(item);
    if (!item->isExpanded()) Toggle(item);
    for (const QString& part : parts) {
        QTreeWidgetItem* child = item->isExpanded() ? FindChild(item, part) : nullptr;
        if (!child) break;
        item = child;
        setCurrentItem(item);
        if (!item->isExpanded()) Toggle(item);
    }
    scrollToItem(item);
}

void TdirOutline::RefreshSelected() {
    QTreeWidgetItem* item = currentItem();
    if (item && item->isExpanded()) {
        Toggle(item);
        Toggle(item);
    }
}

void TdirOutline::RefreshSelectedDirectory() {
    QTreeWidgetItem* item = currentItem();
    if (!item) return;
    QString file;
    if (item->childCount() == 0 && item->parent()) {
        file = item->text(0);
        item = item->parent();
    }
    if (item->isExpanded()) Toggle(item);
    Toggle(item);
    QTreeWidgetItem* again = file.isEmpty() ? nullptr : FindChild(item, file);
    setCurrentItem(again && again->text(0) == file ? again : item);
}

void TdirOutline::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool padMultiply = event->key() == Qt::Key_Asterisk && (event->modifiers() & Qt::KeypadModifier);
    if (enter || padMultiply || event->text() == QLatin1String("+") || event->text() == QLatin1String("-")) {
        Toggle(currentItem());
        return;
    }
    TQueltOutline::keyPressEvent(event);
}

void TdirOutline::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) setCurrentItem(item);
        Toggle(currentItem());
    }
    TQueltOutline::mouseDoubleClickEvent(event);
}
