// The tree of drives, directories and (optionally) files. Directories are read
// when they are expanded and forgotten when collapsed: a collapsed drive or
// directory holds exactly one ".." placeholder child.
//
// Drives: the host root "/" and the home directory (whose full paths are host
// paths with "/"), plus the diskette drives "a:" and "b:" when configured (whose
// full paths use the item separator, as a:\DIR\FILE). By default the diskette
// drives are those installed for the program, read from their FAT12 media.
#pragma once

#include "DirectorySource.h"
#include "TQueltOutline.h"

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
    static void ClearChildren(QTreeWidgetItem* item);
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
};
