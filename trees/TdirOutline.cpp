#include "TdirOutline.h"

#include "AsciiCase.h"
#include "DisketteDirectorySource.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>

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
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
}

void TdirOutline::AddPlaceholder(QTreeWidgetItem* item) { item->addChild(MakeItem(PlaceholderText(), 0)); }

void TdirOutline::Collapse(QTreeWidgetItem* item) {
    ClearChildren(item);
    AddPlaceholder(item);
    item->setExpanded(false);
}

// Replaces the item's children by the directory's entries: directories sorted by
// their upper-cased names, then files in search order.
void TdirOutline::ReadInto(QTreeWidgetItem* item) {
    const Drive* drive = DriveOf(item);
    ClearChildren(item);
    if (drive) {
        const QString path = FullPathOf(item);
        const QString separator = drive->diskette ? ItemSeparator() : QStringLiteral("/");
        scanPath_ = path.endsWith(separator) ? path : path + separator;
        std::vector<DirectoryEntry> entries = (drive->diskette ? disketteSource_ : hostSource_)->Read(scanPath_);
        std::vector<DirectoryEntry> directories;
        QList<QTreeWidgetItem*> children;
        for (DirectoryEntry& e : entries) {
            if (e.name == QLatin1String(".") || e.name == QLatin1String("..") || e.name.isEmpty()) continue;
            if (e.isDirectory) directories.push_back(std::move(e));
        }
        std::stable_sort(directories.begin(), directories.end(),
                         [](const DirectoryEntry& a, const DirectoryEntry& b) { return UpperKey(a.name) < UpperKey(b.name); });
        for (const DirectoryEntry& d : directories) {
            QTreeWidgetItem* child = MakeItem(d.name, 0);
            AddPlaceholder(child);
            children.append(child);
        }
        if (showFiles_)
            for (const DirectoryEntry& e : entries)
                if (!e.isDirectory && !e.name.isEmpty()) children.append(MakeItem(e.name, 0));
        item->addChildren(children);
    }
    if (item->childCount() > 0) {
        item->setExpanded(true);
    } else {
        AddPlaceholder(item);
        item->setExpanded(false);
    }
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
