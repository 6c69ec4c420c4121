// The archive window's directory commands on the disk: make a directory below
// the directory tree's current directory, and remove the current directory with
// everything below it. Both work on host folders and on diskette drives.
#include "TMDIChild.h"

#include "DisketteDirectorySource.h"
#include "FileLists.h"
#include "MessageBoxes.h"
#include "TGetStringFrm.h"
#include "TdirOutline.h"

#include "engine/file_list.h"
#include "platform/diskette_provider.h"
#include "platform/files.h"

#include <QLabel>
#include <QLineEdit>

#include <sys/stat.h>

namespace {

const QChar kQuote = QLatin1Char('"');
// Diskettes hold 8.3 names.
constexpr int kDisketteNameLength = 8;

bool OnDiskette(const QString& path) {
    return path.size() >= 2 && path[1] == QLatin1Char(':') &&
           platform::IsDisketteRoot(path.left(2).toUpper().toStdString() + "\\");
}

QString JoinPath(const QString& directory, const QString& name, bool diskette) {
    const QChar separator = diskette ? QLatin1Char('\\') : QLatin1Char('/');
    return directory.endsWith(separator) ? directory + name : directory + separator + name;
}

// One name: no separator, and neither "." nor "..".
bool IsPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Everything below a host directory: files (0) and then, deepest first, the
// directories (2), each after what it holds. Links are removed, never followed.
void ListHostTree(engine::FileList& list, const QString& directory) {
    engine::FileList found;
    BuildFileList(found, directory, QStringLiteral("*.*"), true, engine::kListEverything);
    for (engine::FileListItem& item : found) {
        const std::string& path = item.Path;
        if (path.ends_with("/.") || path.ends_with("/..")) continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        item.Object = S_ISDIR(st.st_mode) ? engine::kDirectoryObject : engine::kFileObject;
        list.push_back(std::move(item));
    }
}

void ListDisketteTree(engine::FileList& list, const QString& directory, DisketteDirectorySource& source) {
    for (const DirectoryEntry& entry : source.Read(directory)) {
        if (!IsPlainName(entry.name)) continue;  // "." and ".."
        const QString path = JoinPath(directory, entry.name, true);
        if (entry.isDirectory) ListDisketteTree(list, path, source);
        list.push_back({path.toStdString(), entry.isDirectory ? engine::kDirectoryObject : engine::kFileObject});
    }
}

}  // namespace

void TMDIChild::MakeDirectory1Click() {
    const QString base = TargetDirectory();
    const bool diskette = OnDiskette(base);
    TGetStringFrm dialog(this);
    dialog.Label1->setText(QStringLiteral("Directory to create :"));
    dialog.Edit1->clear();
    if (diskette) dialog.Edit1->setMaxLength(kDisketteNameLength);
    if (dialog.exec() != QDialog::Accepted || dialog.Edit1->text().isEmpty()) return;
    const QString name = dialog.Edit1->text();
    if (!IsPlainName(name) || !platform::MakeDirectory(JoinPath(base, name, diskette).toStdString())) {
        ErrorBox(QStringLiteral("Enable to create directory !"));
        return;
    }
    // The directory that received it lists it.
    Ctrldirs->RefreshSelectedDirectory();
}

void TMDIChild::RemoveDirectory1Click() {
    QTreeWidgetItem* item = Ctrldirs->currentItem();
    // The directory: the selected one, or the one holding the selected file.
    if (item && item->childCount() == 0) item = item->parent();
    if (!item) return;
    const QString dir = Ctrldirs->SelectedDirectory();
    SetWaitCursor(true);
    busy_ = true;
    if (AskYesNo(QStringLiteral("Remove directory :\r\n\r\n") + kQuote + dir + kQuote + QStringLiteral(" ?"))) {
        if (!item->parent()) {
            // A drive (the root, the home folder, a diskette's root) is no
            // directory that can go: nothing below it is deleted either.
            ErrorBox(QStringLiteral("Could not remove Dir :") + dir);
        } else {
            engine::FileList list;
            if (OnDiskette(dir)) {
                DisketteDirectorySource source;
                ListDisketteTree(list, dir, source);
            } else {
                ListHostTree(list, dir);
            }
            list.push_back({dir.toStdString(), engine::kDirectoryObject});
            engine::DeleteListedFiles(list, [](const std::string& path) {
                ErrorBox(QStringLiteral("Could not remove Dir :") + QString::fromStdString(path));
            });
            // The parent lists what is left.
            QTreeWidgetItem* parent = item->parent();
            Ctrldirs->setCurrentItem(parent);
            Ctrldirs->repaint();
            const int index = Ctrldirs->IndexOf(parent);
            if (parent->isExpanded()) Ctrldirs->ToggleDirectory(index);
            Ctrldirs->ToggleDirectory(index);
            Ctrldirs->repaint();
        }
    }
    SetWaitCursor(false);
    busy_ = false;
}
