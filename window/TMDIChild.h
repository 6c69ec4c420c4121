// The archive window: the archive tree beside the directory tree, the entry
// information and comment panels, speed search, the status line, the Cancel
// button and both gauges, and the busy protocol every command follows.
#pragma once

#include "ArchiveEngine.h"

#include <QWidget>

class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class TQueltGauge;
class TdirOutline;
class TzipViewer;

class TMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TMDIChild(QWidget* parent = nullptr);
    ~TMDIChild() override;

    QString ArchivePath() const { return archivePath_; }
    void SetArchivePath(const QString& path);

    ArchiveEngine* Engine() const { return engine_; }
    TzipViewer* ZipTree() const { return CtrlZipFile; }
    TdirOutline* DirTree() const { return Ctrldirs; }
    QMenu* ArchiveMenu() const { return archiveMenu_; }
    QMenu* ZipFileMenu() const { return zipFileMenu_; }

    bool OpenArchive();
    bool RefuseIfBusy();
    void ShowCancel(bool on);
    void SetWaitCursor(bool waiting);
    void ShowEntryInfo();
    void ShowCommentPanel(bool on);
    bool IsBusy() const { return busy_; }
    // Files and directories dropped from the file manager, to be added to the archive.
    void DropFiles(const QStringList& files);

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
    bool Cancelled() const { return cancelled_; }

    void SpeedSearchChange(const QString& text);
    void SpeedSearchEnter();
    void FindNext();

    // The information panel's value texts, in the order Size, Zip Size, Date, Time, Method, Ratio, Attr.
    QStringList InfoPanelTexts() const;
    QString StatusText() const;

signals:
    // A command has returned to idle.
    void CommandFinished();

public slots:
    // Message 1025 and the Archive menu: the archive comment editor.
    void EditZipComment1Click();
    void CtrlZipFileDragDrop(TdirOutline* source);
    void Extract2Click();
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
    void BuildMenus();
    void ApplyHeaderToPanels();
    void Cancel();

    TzipViewer* CtrlZipFile = nullptr;
    TdirOutline* Ctrldirs = nullptr;
    QWidget* CtrlPanel = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* CtrlZipFilePanel = nullptr;
    QWidget* CtrlDirPanel = nullptr;
    QWidget* Panel4 = nullptr;
    QHeaderView* Header1 = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    QLabel* values_[7] = {};
    QLineEdit* SpeedSearch = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* StatusLine = nullptr;
    QWidget* cancelpanel = nullptr;
    QPushButton* Button1 = nullptr;
    TQueltGauge* QueltGauge1 = nullptr;
    TQueltGauge* QueltGauge2 = nullptr;
    QMenu* archiveMenu_ = nullptr;
    QMenu* zipFileMenu_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QMenu* popupMenu3_ = nullptr;

    ArchiveEngine* engine_ = nullptr;  // owned by the archive tree
    QString archivePath_;
    bool busy_ = false;
    bool cancelled_ = false;
    bool readingNames_ = false;
    bool geometryApplied_ = false;
    bool closePending_ = false;
};
