// The archive window's add commands: the selected file or directory of a
// directory tree ("Add / Move", or a drag from a directory tree dropped on the
// archive tree), and files and directories dropped from the file manager. An
// option dialog comes first; after a successful add moved files are deleted,
// the archive is read again and a test is offered.
#include "TMDIChild.h"

#include "FileLists.h"
#include "MessageBoxes.h"
#include "TAddDiroptFrm.h"
#include "TFileCopyFrm.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"

#include "engine/file_info.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"
#include "platform/zip_names.h"
#include "platform/wiped_password.h"

#include <QLabel>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

const char* const kIdleStatus = "Tarvo for Linux";

// Shows an option dialog for the window's archive; the options on Ok. The
// choice of storing links is remembered.
template <typename Dialog>
bool RunAddDialog(TMDIChild& window, Dialog& dialog, const QString& what) {
    dialog.Panel1->setText(what);
    dialog.AllowSpanning(ArchiveOnDiskette(window.ArchivePath()));
    dialog.CtrlLinks->setChecked(Settings().StoreLinks);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (dialog.CtrlLinks->isChecked() != Settings().StoreLinks) {
        Settings().StoreLinks = dialog.CtrlLinks->isChecked();
        SaveSettings();
    }
    return true;
}

std::optional<TAddOptions> AskFileOptions(TMDIChild& window, const QString& what) {
    TFileCopyFrm dialog(&window);
    if (!RunAddDialog(window, dialog, what)) return std::nullopt;
    return dialog.Options();
}

struct DirectoryOptions {
    TAddOptions options;
    QString masks;
};

std::optional<DirectoryOptions> AskDirectoryOptions(TMDIChild& window, const QString& what) {
    TAddDiroptFrm dialog(&window);
    dialog.ApplySettings(Settings().recursedir, Settings().storepath);
    if (!RunAddDialog(window, dialog, what)) return std::nullopt;
    return DirectoryOptions{dialog.Options(), dialog.Masks()};
}

// The add's final word: the files it did not store, each named with why, and
// the links it followed or left out; the first few of a long list. Empty when
// there is nothing to say.
QString FinalAddText(const std::vector<std::string>& notAdded, const QStringList& linksMet) {
    QStringList lines;
    for (const std::string& line : notAdded) lines << QString::fromStdString(line);
    lines << linksMet;
    if (lines.isEmpty()) return {};
    constexpr qsizetype kShown = 20;
    QString text = notAdded.empty() ? QStringLiteral("Symbolic links were not stored as links :\r\n")
                                    : QStringLiteral("Not every file was added !\r\n");
    for (qsizetype i = 0; i < lines.size() && i < kShown; ++i) text += QStringLiteral("\r\n") + lines[i];
    if (lines.size() > kShown) text += QStringLiteral("\r\n... and %1 more").arg(lines.size() - kShown);
    if (!linksMet.isEmpty()) text += QStringLiteral("\r\n\r\n\"Store symbolic links as links\" stores them as links.");
    return text;
}

// A link met by the listing, as the final word names it.
QString LinkMetLine(const std::string& path, engine::LinkMet what) {
    return QString::fromStdString(path) + QStringLiteral(" : ") + QString::fromLatin1(engine::LinkMetText(what));
}

bool RefuseSpanned(TMDIChild& window) {
    if (!window.Engine() || !window.Engine()->Spanned()) return false;
    ErrorBox(QStringLiteral("Cannot update Spanned file !"));
    return true;
}

}  // namespace

void TMDIChild::Add3Click() {
    if (RefuseIfBusy()) return;
    CtrlZipFileDragDrop(Ctrldirs);
}

void TMDIChild::CtrlZipFileDragDrop(TdirOutline* source) {
    if (!source || RefuseIfBusy() || RefuseSpanned(*this) || !engine_) return;
    const int item = source->SelectedItem();
    if (item < 1) return;
    if (source->HasItems(item)) {
        const QString path = source->SelectedDirectory();
        if (std::optional<DirectoryOptions> asked = AskDirectoryOptions(*this, path))
            AddDirectories({path}, asked->masks, asked->options);
    } else if (std::optional<TAddOptions> options = AskFileOptions(*this, source->ItemText(item))) {
        AddSingleFiles({source->GetItemFullPath(item)}, *options);
    }
    CtrlZipFileStatusMessage(QString::fromLatin1(kIdleStatus));
}

void TMDIChild::DropFiles(const QStringList& paths) {
    if (RefuseIfBusy() || RefuseSpanned(*this) || !engine_) return;
    QStringList files, directories;
    for (const QString& path : paths) {
        const auto attributes = platform::DosAttributesOf(path.toStdString());
        (attributes && (*attributes & platform::FA_DIRECTORY) ? directories : files) << path;
    }
    // Files first, then directories, each with its own dialog; every add that
    // succeeds is read back and offered for a test before the next one asks.
    bool goOn = true;
    if (!files.isEmpty())
        if (std::optional<TAddOptions> options = AskFileOptions(*this, QStringLiteral("Files Drop")))
            goOn = AddSingleFiles(files, *options);
    if (!directories.isEmpty() && goOn)
        if (std::optional<DirectoryOptions> asked = AskDirectoryOptions(*this, QStringLiteral("Directories Drop")))
            AddDirectories(directories, asked->masks, asked->options);
}

bool TMDIChild::RunAdd(engine::FileList& list, const TAddOptions& o, bool withVolume, const QString& failure,
                       const QStringList& linksMet) {
    ArchiveEngine* zip = engine_;
    // Entries made here are Unix ones, with their modes and exact times, as
    // tarvo-cli add makes them.
    zip->SetOsType(platform::ZIP_HOST_UNIX);
    zip->SetStoreLinks(o.StoreLinks);
    const platform::WipedPassword password(o.Password.toStdString());
    const bool volume = withVolume && o.Volume;
    const bool ok = o.Span ? zip->AddFilesSpanned(list, o.FullPath, o.Format, volume, password.text)
                           : zip->AddFiles(list, o.Move, o.Freshen, o.Add, o.FullPath, o.Update, volume, password.text);
    const bool cancelled = Cancelled() || zip->Cancelled();
    // Nothing to do has been said, and is no failure to pack.
    if (!ok && !cancelled && !zip->NothingToDo()) ErrorBox(failure);
    if (ok && !cancelled) {
        const QString finalWord = FinalAddText(zip->NotAdded(), linksMet);
        if (!zip->NotAdded().empty()) ErrorBox(finalWord);
        else if (!finalWord.isEmpty()) NoticeBox(finalWord);
    }
    // Moved files go only once they are in the archive: `list` holds exactly those.
    if (ok && o.Move) DeleteMovedFiles(list);
    EndCommand();
    if (ok && !cancelled) {
        Reload();
        OfferTest();
    }
    return !cancelled;
}

void TMDIChild::DeleteMovedFiles(engine::FileList& list) {
    // The volume label item names no file.
    std::erase_if(list,
                  [](const engine::FileListItem& item) { return item.Object == engine::kVolumeLabelObject; });
    engine::DeleteListedFiles(list, [](const std::string& path) {
        ErrorBox(QStringLiteral("Could not remove Dir :") + QString::fromStdString(path));
    });
    Ctrldirs->RefreshSelectedDirectory();
}

bool TMDIChild::AddSingleFiles(const QStringList& files, const TAddOptions& options) {
    if (RefuseIfBusy()) return true;
    BeginCommand(true);
    engine::FileList list;
    for (const QString& file : files) list.push_back({file.toStdString(), engine::kFileObject});
    return RunAdd(list, options, false, QStringLiteral("Error packing file !"));
}

bool TMDIChild::AddDirectories(const QStringList& directories, const QString& masks, const TAddOptions& options) {
    if (RefuseIfBusy()) return true;
    BeginCommand(false);
    CtrlZipFileStatusMessage(QStringLiteral("Building file list..."));
    engine::FileList list;
    const std::uint8_t attributes = options.HidSys ? engine::kListHiddenSystem : engine::kListFiles;
    QStringList linksMet;
    engine::ListRule rule;
    rule.storeLinks = options.StoreLinks;
    rule.linkMet = [&linksMet](const std::string& path, engine::LinkMet what) { linksMet << LinkMetLine(path, what); };
    for (const QString& directory : directories) {
        const std::size_t first = list.size();
        const std::string path = directory.toStdString();
        // A link to a folder chosen itself goes in as a link when links are stored.
        if (options.StoreLinks && engine::DescribeLink(path)) {
            list.push_back({path, engine::kFileObject});
        } else {
            for (const std::string& mask : engine::SplitMasks(masks.toStdString()))
                BuildFileList(list, directory, QString::fromStdString(mask), options.Recurse, attributes, rule);
        }
        // A folder added with its subfolders is stored from its own name on, as
        // zip -r run in its parent stores it.
        if (options.Recurse && options.FullPath)
            for (std::size_t i = first; i < list.size(); ++i) list[i].StoredFrom = engine::FolderNameAt(path);
    }
    // A file that two masks both match goes in once.
    QSet<QString> seen;
    std::erase_if(list, [&seen](const engine::FileListItem& item) {
        const QString path = QString::fromStdString(item.Path);
        if (seen.contains(path)) return true;
        seen.insert(path);
        return false;
    });
    if (list.empty()) {
        ErrorBox(QStringLiteral("No files found !"));
        EndCommand();
        return true;
    }
    ShowCancel(true);
    return RunAdd(list, options, true, QStringLiteral("Error packing files !"), linksMet);
}
