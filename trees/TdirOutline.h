// The tree of drives, directories and (optionally) files. Directories are read
// when they are expanded and forgotten when collapsed: a collapsed drive or
// directory holds exactly one ".." placeholder child.
//
// Children are listed as the file manager lists them: directories first, then
// files, each by name in the user's language, case aside and numbers by value
// (file2 before file10). Expanded host directories are watched: what is made
// or removed on disk shows without a collapse, and what stays keeps its state.
//
// Drives: the host root "/" and the home directory (whose full paths are host
// paths with "/"), plus the diskette drives "a:" and "b:" when configured (whose
// full paths use the item separator, as a:\DIR\FILE). By default the diskette
// drives are those installed for the program, read from their FAT12 media.
#pragma once

#include "DirectorySource.h"
#include "TQueltOutline.h"

#include <QCollator>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

class TdirOutline : public TQueltOutline {
    Q_OBJECT
public:
    explicit TdirOutline(QWidget* parent = nullptr);

    bool ShowFiles() const { return showFiles_; }
    // Takes effect at the next expansion.
    void SetShowFiles(bool on) { showFiles_ = on; }
    QString ScanPath() const { return scanPath_; }

    // Diskette drive letters to list after the host drives, and how to read them.
    void SetDisketteDrives(const QStringList& letters, std::shared_ptr<DirectorySource> source);
    void SetHostSource(std::shared_ptr<DirectorySource> source) { hostSource_ = std::move(source); }
    void SetHomePath(const QString& home) { homePath_ = home; }

    void FillDrives();
    void ToggleDirectory(int index);
    QString SelectedDirectory() const;
    void OpenPath(const QString& path);
    void RefreshSelected();
    // Re-reads the directory of the selection (the selected directory, or the one
    // holding the selected file, which stays selected while it still exists).
    void RefreshSelectedDirectory();

    QString GetItemFullPath(int index) const override;

    // The order of names within the directories, and within the files, of a directory.
    static bool ListedBefore(const QString& a, const QString& b);

    static QString PlaceholderText() { return QStringLiteral(".."); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Drive {
        QString text;
        QString root;  // host path, or "a:" for a diskette
        bool diskette = false;
    };

    const Drive* DriveOf(const QTreeWidgetItem* item) const;
    QString FullPathOf(const QTreeWidgetItem* item) const;
    void Toggle(QTreeWidgetItem* item);
    void Collapse(QTreeWidgetItem* item);
    void ReadInto(QTreeWidgetItem* item);
    // The directory's entries in the order they are listed; empty when it cannot be read.
    std::vector<DirectoryEntry> ListedEntries(const QTreeWidgetItem* item);
    // Brings the children of an expanded item in line with its directory on disk.
    void Refresh(QTreeWidgetItem* item);
    void RefreshChanged();
    QList<QTreeWidgetItem*> ItemsOfPath(const QString& path) const;
    void Watch(const QTreeWidgetItem* item);
    // Stops watching every directory below the item's, and its own when `itself`.
    void Unwatch(const QTreeWidgetItem* item, bool itself);
    void ClearChildren(QTreeWidgetItem* item);
    static void AddPlaceholder(QTreeWidgetItem* item);
    static QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, const QString& name);

    bool showFiles_ = false;
    bool toggling_ = false;
    QString scanPath_;
    QString homePath_;
    QStringList disketteLetters_;
    std::shared_ptr<DirectorySource> hostSource_ = std::make_shared<HostDirectorySource>();
    std::shared_ptr<DirectorySource> disketteSource_ = std::make_shared<EmptyDirectorySource>();
    std::vector<Drive> drives_;
    QFileSystemWatcher watcher_;
    // Directories that changed on disk, re-read together once the changes pause.
    QSet<QString> changed_;
    QTimer refreshTimer_;
};
