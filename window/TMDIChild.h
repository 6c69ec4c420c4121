// The archive window: the archive tree beside the directory tree, the entry
// information and comment panels, speed search, the status line, the Cancel
// button and both gauges, and the busy protocol every command follows.
#pragma once

#include "ArchiveEngine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class ArchiveDetailsModel;
class CommandProgress;
class ArchiveDetailsView;
class QHeaderView;
class QStackedWidget;
class QTreeWidgetItem;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStandardItemModel;
class TQueltGauge;
class TdirOutline;
class TzipViewer;
class QAction;
class QMimeData;
struct TAddOptions;

namespace engine {
struct FileListItem;
}

class TMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TMDIChild(QWidget* parent = nullptr);
    ~TMDIChild() override;

    QString ArchivePath() const { return archivePath_; }
    void SetArchivePath(const QString& path);
    // When set, a path that names no file is opened all the same (and refused by
    // the engine) instead of starting an empty archive.
    void SetMustExist(bool on) { mustExist_ = on; }

    ArchiveEngine* Engine() const { return engine_; }
    // The real archive engine behind the window, or null when a stand-in serves.
    TzipViewer* ZipTree() const { return CtrlZipFile; }
    // The details view beside the tree, and the filter over both (window/ArchiveViews.cpp).
    ArchiveDetailsView* DetailsView() const { return CtrlZipDetails; }
    QLineEdit* FilterField() const { return FilterEdit; }
    TdirOutline* DirTree() const { return Ctrldirs; }
    QMenu* ArchiveMenu() const { return archiveMenu_; }
    QMenu* ZipFileMenu() const { return zipFileMenu_; }

    bool OpenArchive();
    bool RefuseIfBusy();
    void ShowCancel(bool on);
    void SetWaitCursor(bool waiting);
    void ShowEntryInfo();
    void ShowCommentPanel(bool on);
    // The archive as the tree or as the details view (the setting ArchiveView).
    static constexpr int kTreeView = 0;
    static constexpr int kDetailsView = 1;
    void ShowArchiveView(int view);
    int ArchiveView() const;
    // Narrows the tree and the details view to the names the text lets through (NameFilter).
    void FilterChange(const QString& text);
    bool IsBusy() const { return busy_; }
    // Files and directories dropped from the file manager, to be added to the archive.
    void DropFiles(const QStringList& files);

    // The menu entries that run a handler (by the handler's name, "Extract2Click").
    QList<QAction*> CommandActions(const QString& handler) const { return commands_.values(handler); }
    // Closes the engine (writing what is pending) and reads the archive again.
    bool Reload();
    // After a change to the archive: the internal test, as the TestAfter setting says.
    void OfferTest();

    // Geometry into the settings record; the frame calls this for every window when it closes.
    void SaveGeometryToSettings();
    // Asks before closing a busy window; true when it may close. A close confirmed
    // during a command cancels it and happens once the command has returned.
    bool FormCloseQuery();
    bool ClosePending() const { return closePending_; }

    // Steps of every command: before the engine works (wait cursor, busy, and the
    // Cancel button when it can be cancelled) and after (back to idle).
    void BeginCommand(bool cancellable);
    void EndCommand();
    // Runs a command from a menu, a key, a drop or a double click. A command
    // that fails with an exception (no memory for a hostile archive, say) is
    // reported and the window returns to idle instead of the program ending.
    void RunCommand(void (TMDIChild::*handler)());
    // For a command over entries, after BeginCommand: the status line shows
    // which file of the entries is at work, the speed and the time left, the
    // overall gauge the share of their bytes; a cancel ends the command with
    // "N of M files <verb>" in the status line.
    void TrackEntries(const std::vector<std::size_t>& entries, const QString& verb);
    // The status line's part that TrackEntries fills.
    QString ProgressText() const;
    bool Cancelled() const { return cancelled_; }

    void SpeedSearchChange(const QString& text);
    void SpeedSearchEnter();
    void FindNext();

    // The information panel's value texts, in the order Size, Zip Size, Date, Time, Method, Ratio, Attr.
    QStringList InfoPanelTexts() const;
    QString StatusText() const;

    // What a drag from the archive tree carries: the tree's own type, and the
    // selected entries as files for other programs, extracted into a private
    // folder when a program asks for them (window/ArchiveDragOut.cpp).
    QMimeData* ArchiveDragData();

signals:
    // A command has returned to idle.
    void CommandFinished();
    // The directory tree's double click on an archive that only this program
    // can open (one on a diskette): the frame opens it in a window of its own.
    void ArchiveOpenAsked(const QString& fileName);

public slots:
    // Extract (window/ExtractCommands.cpp).
    void Extract2Click();
    void ExtractAll1Click();
    // Every entry, as All does, into a folder chosen with the desktop's folder dialog.
    void ExtractTo1Click();
    // Add (window/AddCommands.cpp); the drop of a directory tree's selection.
    void Add3Click();
    void CtrlZipFileDragDrop(TdirOutline* source);
    // Remove (window/RemoveCommands.cpp).
    void Remove1Click();
    void Bywildcard1Click();
    void RemoveAll2Click();
    // Directories on disk (window/DirectoryCommands.cpp).
    void MakeDirectory1Click();
    void RemoveDirectory1Click();
    // Test, view and run (window/TestViewRunCommands.cpp).
    void Testarchive1Click();
    void PkUnzipTest1Click();
    void Internal1Click();
    void ANSIgraphicviewer1Click();
    void Associatedprogram1Click();
    void CtrldirsDblClick();
    // Comments (window/CommentCommands.cpp); kOpenEditorMessage runs the first.
    void EditZipComment1Click();
    void EditFileComment1Click();
    // Archive tools (window/ArchiveTools.cpp; the self-extractor conversions in window/SfxCommands.cpp).
    void Recompress1Click();
    void SortZipFile1Click();
    void MakeEXEfile1Click();
    void MakeZipfromEXE1Click();
    void N14Click();
    void RebuildusinglocalheaderInformation1Click();
    void FilePropClick();

    void CtrlZipFileProgress(quint16 percent);
    void CtrlZipFileOverAllProgress(quint16 percent);
    void CtrlZipFileStatusMessage(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    // The filter field and the stack of the tree and the details view.
    void BuildArchiveViews();
    // Which tree item shows each catalogue entry: a file's item, a folder
    // entry's directory item (none when it has no item).
    void IndexEntryItems();
    // The details view filled again from the catalogue.
    void LoadDetails();
    // The selection of one view made the other's.
    void TreeSelectionToDetails();
    void DetailsSelectionToTree(int entry);
    void BuildMenus();
    // The archive tree filled again from the engine's catalogue.
    void ReadTree();
    // After opening failed: when the file has local headers but no end record,
    // offers to rebuild it from them; true when it was rebuilt.
    bool OfferRebuild();
    // The catalogue index of the selected file item; nothing for a directory or no selection.
    std::optional<std::size_t> SelectedEntry() const;
    // The engine of a command that rewrites the archive; null without one, and
    // null after "Cannot update Spanned file !" for a diskette set.
    ArchiveEngine* RewritableEngine();
    // A self-extracting program: Windows programs by their name, Linux ones by their start.
    bool SelfExtracting() const;
    // Shows the file a conversion wrote, after asking whether the original goes.
    void SwitchToConverted(const QString& output, const QString& question, const QString& missing);
    // The header's first section and the splitter between the trees follow each other.
    void ApplyHeaderToPanels();
    void ApplyPanelsToHeader();
    // The overall gauge and the progress line from work_.
    void ShowWork();
    // The archive pane's part of the splitter's width, 0 to 1.
    void SetArchiveShare(double share);
    double ArchiveShare() const;
    void Cancel();
    // The drop of a directory tree's selection, as a command.
    void DropFromDirectoryTree();
    TdirOutline* dropSource_ = nullptr;

    // Extract: where extractions go (the folder Extract to... chose, else the
    // directory tree's current directory).
    QString TargetDirectory() const;
    // After an extraction into `folder` that took long: offers to show it in the file manager.
    void OfferToOpenFolder(const QString& folder, bool extracted);
    bool LongCommand() const;
    // Add: the steps after an option dialog (window/AddCommands.cpp). These
    // return false when the user cancelled the add. RunAdd adds the list of a
    // begun command and ends it: `failure` reports a failed add; moved files
    // are deleted, the archive read again and a test offered after a sound one;
    // `linksMet` (links the listing followed or left out) joins the final word.
    bool RunAdd(std::vector<engine::FileListItem>& list, const TAddOptions& options, bool withVolume,
                const QString& failure, const QStringList& linksMet = {});
    bool AddSingleFiles(const QStringList& files, const TAddOptions& options);
    bool AddDirectories(const QStringList& directories, const QString& masks, const TAddOptions& options);
    void DeleteMovedFiles(std::vector<engine::FileListItem>& list);
    // Remove: the entries below a directory item of the archive tree.
    void CollectBranch(int item, std::vector<int>& indices) const;
    // Extract: the entries below a directory item whose titles match one of the masks.
    std::vector<std::size_t> EntriesBelow(int item, const QString& masks) const;

    TzipViewer* CtrlZipFile = nullptr;
    ArchiveDetailsModel* detailsModel_ = nullptr;
    ArchiveDetailsView* CtrlZipDetails = nullptr;
    QStackedWidget* archiveViews_ = nullptr;
    QLineEdit* FilterEdit = nullptr;
    std::vector<QTreeWidgetItem*> entryItems_;   // catalogue index -> its item, or null
    QHash<const QTreeWidgetItem*, int> itemEntries_;  // directory item -> the folder entry it shows
    bool detailsStale_ = true;
    bool syncingViews_ = false;
    bool filterPending_ = false;
    TdirOutline* Ctrldirs = nullptr;
    QWidget* CtrlPanel = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* CtrlZipFilePanel = nullptr;
    QWidget* CtrlDirPanel = nullptr;
    QSplitter* TreeSplitter = nullptr;
    QWidget* Panel4 = nullptr;
    QHeaderView* Header1 = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    QLabel* values_[7] = {};
    QLineEdit* SpeedSearch = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* StatusLine = nullptr;
    QLabel* ProgressLine = nullptr;
    QWidget* cancelpanel = nullptr;
    QPushButton* Button1 = nullptr;
    TQueltGauge* QueltGauge1 = nullptr;
    TQueltGauge* QueltGauge2 = nullptr;
    QMenu* archiveMenu_ = nullptr;
    QMenu* zipFileMenu_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QMenu* popupMenu3_ = nullptr;

    QMultiHash<QString, QAction*> commands_;
    std::unique_ptr<CommandProgress> work_;
    QString workVerb_;
    ArchiveEngine* engine_ = nullptr;  // owned by the archive tree
    QString archivePath_;
    bool mustExist_ = false;
    bool busy_ = false;
    bool cancelled_ = false;
    bool readingNames_ = false;
    // Set while the archive tree is rebuilt or items leave it: its current
    // item changes then without the user, and the panels are not refilled.
    bool treeChanging_ = false;
    bool geometryApplied_ = false;
    bool syncingHeader_ = false;
    QString chosenTarget_;
    QElapsedTimer commandTime_;
    bool closePending_ = false;
};
