// The frame window: a multiple-document area of archive windows with the File,
// View, Configuration, Window and Help menus and a status panel showing menu hints.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>

class QActionGroup;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class TMDIChild;
class HelpWindow;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Archives to open at the first activation (the command line).
    void SetStartupArchives(const QStringList& names) { startupArchives_ = names; }

    // mustExist: a name that is no file is reported as an archive that cannot be
    // opened (the command line, a later start), not taken as a new archive.
    TMDIChild* OpenArchiveWindow(const QString& fileName, bool createNew, uint8_t hostOs = 0, bool mustExist = false);
    QList<TMDIChild*> ArchiveWindows() const;
    TMDIChild* ActiveArchiveWindow() const;
    void ApplyToArchiveWindows();
    QString StatusPanelText() const;
    QMdiArea* MdiArea() const { return mdi_; }

public slots:
    // An archive named by a later start (kHandOverMessage), an absolute path.
    void HandOver(const QString& fileName);
    // Files dropped from the file manager (kDroppedFilesMessage).
    void DroppedFiles(const QStringList& files);

    void FileOpenItemClick();
    void N1New1Click();
    void FormatDiskette1Click();
    void Help2Click();
    void HelpAboutItemClick();
    void TileHorizontal();
    void TileVertical();
    void ArrangeIcons();
    void MinimizeAll();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    void BuildViewMenu(QMenu* menu);
    void BuildConfigurationMenu(QMenu* menu);
    void BuildToolbar();
    void SetCheckMarks();
    void ChildActivated(QMdiSubWindow* window);
    void ChildCommandFinished();
    void FillWindowMenu();
    // The File menu as it drops down: Extract to... for the active archive, the archives opened last.
    void FillFileMenu();
    void RememberRecent(const QString& fileName);
    // True when the key is the shortcut of an enabled command of the frame or
    // of its active archive window.
    bool IsCommandKey(const QKeyEvent* key) const;
    void ChooseDirectory(std::string& setting);
    QAction* NamedAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& key = {},
                         const QString& hint = {});

    QMdiArea* mdi_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QList<QAction*> windowItems_;
    QList<QPointer<QAction>> childMenus_;
    QMenu* fileMenu_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* viewToolbar_ = nullptr;
    // The toolbar's commands of the active archive window.
    QList<QAction*> archiveTools_;
    QAction* extractToItem_ = nullptr;
    QAction* exitSeparator_ = nullptr;
    QList<QAction*> recentItems_;
    QAction* openItem_ = nullptr;
    QAction* newItem_ = nullptr;
    QAction* formatItem_ = nullptr;
    // Check-marked groups of the Configuration menu, by value.
    QList<QAction*> testAfter_, overwrite_, level_, multiTask_, encryption_;
    QList<QAction*> archiveView_;  // the View menu's Tree and Details
    QAction* viewFileInfo_ = nullptr;
    QAction* viewZipComments_ = nullptr;
    QAction* recurse_ = nullptr;
    QAction* storePath_ = nullptr;
    QPointer<HelpWindow> help_;
    QStringList startupArchives_;
    bool activated_ = false;
    bool closePending_ = false;
};
