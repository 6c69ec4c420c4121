#include "TMainForm.h"

#include "ArchiveFileDialog.h"
#include "ArchiveNames.h"
#include "DialogCentring.h"
#include "FileLists.h"
#include "HelpWindow.h"
#include "MessageBoxes.h"
#include "PathMaskEditor.h"
#include "TAboutBox.h"
#include "TChooseDirFrm.h"
#include "TFormatDisk.h"
#include "TMDIChild.h"
#include "TMdiChildListFrm.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TreeDrag.h"
#include "TzipViewer.h"
#include "WindowPlacement.h"
#include "platform/files.h"
#include "platform/zip_names.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QStyle>
#include <QIcon>

#include <utility>
#include <QVBoxLayout>

namespace {

const char* const kLongName = "Tarvo for Linux";
const QKeySequence kCloseArchiveWindowKey(Qt::CTRL | Qt::Key_F4);
// Open keeps the key the desktop gives it beside F2, which an archive window takes.
const QKeySequence kOpenKey(Qt::CTRL | Qt::Key_O);

void SetMark(const QList<QAction*>& group, const QList<int>& values, int value) {
    for (qsizetype i = 0; i < group.size(); ++i) group[i]->setChecked(values[i] == value);
}

const QList<int> kTestAfterValues{0, 1, 2}, kOverwriteValues{0, 1, 2}, kLevelValues{1, 3, 6, 9},
    kMultiTaskValues{0, 1, 2, 3}, kEncryptionValues{0, 1}, kArchiveViewValues{0, 1};

// The windows that are not minimized share the area evenly: side by side, or
// one above the other with each as wide as the area.
void TileShownWindows(QMdiArea* mdi, bool sideBySide) {
    const QList<QMdiSubWindow*> windows = mdi->subWindowList(QMdiArea::CreationOrder);
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : windows)
        if (!w->isMinimized()) shown << w;
    if (shown.isEmpty()) return;
    const QRect area = mdi->viewport()->rect();
    const int count = static_cast<int>(shown.size());
    const int w = area.width() / count, h = area.height() / count;
    for (int i = 0; i < count; ++i) {
        shown[i]->showNormal();
        if (sideBySide) shown[i]->setGeometry(i * w, 0, w, area.height());
        else shown[i]->setGeometry(0, i * h, area.width(), h);
    }
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    QApplication::setApplicationDisplayName(QString());
    setWindowTitle(QString::fromLatin1(kProgramCaption));
    mdi_ = new QMdiArea;
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setBackground(palette().color(QPalette::Dark));
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TMainForm::ChildActivated);

    status_ = new QLabel(QString::fromLatin1(kLongName));
    status_->setObjectName(QStringLiteral("Status"));
    statusBar()->addWidget(status_, 1);
    statusBar()->setSizeGripEnabled(true);

    setAcceptDrops(true);
    // Sees the shortcut claims of every widget (see eventFilter).
    qApp->installEventFilter(this);
    // A list being built shows its progress in the active archive window.
    SetStatusSink([frame = QPointer<TMainForm>(this)](const QString& text) {
        if (TMDIChild* window = frame ? frame->ActiveArchiveWindow() : nullptr) window->CtrlZipFileStatusMessage(text);
    });
    LoadSettings();
    BuildMenus();
    BuildToolbar();
    SetCheckMarks();
    LoadPlacement();
    const TarvoSettings& s = Settings();
    const QRect stored(s.MainX, s.MainY, s.MainWidth, s.MainHeight);
    const QScreen* screen = QGuiApplication::screenAt(stored.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect place = screen ? PlaceMainWindow(stored, screen->availableGeometry()) : stored;
    // The position is the window frame's, so the title bar lands where it was.
    resize(place.size());
    move(place.topLeft());
}

// Closing the children on the way out activates others; the frame is gone by then.
// Its destruction records where the frame was.
TMainForm::~TMainForm() {
    mdi_->disconnect(this);
    TarvoSettings& s = Settings();
    s.MainX = static_cast<int16_t>(pos().x());
    s.MainY = static_cast<int16_t>(pos().y());
    s.MainWidth = static_cast<int16_t>(width());
    s.MainHeight = static_cast<int16_t>(height());
    SavePlacement();
}

QAction* TMainForm::NamedAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                                const QString& hint) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    if (!hint.isEmpty()) a->setStatusTip(hint);
    return a;
}

void TMainForm::BuildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* file = fileMenu_;
    openItem_ = NamedAction(file, "FileOpenItem", QStringLiteral("&Open archive"), Qt::Key_F2,
                            QStringLiteral("Open an existing ZIP file, also one on a diskette drive (a:NAME.ZIP)"));
    openItem_->setShortcuts({QKeySequence(Qt::Key_F2), kOpenKey});
    newItem_ = NamedAction(file, "N1New1", QStringLiteral("&New archive"), QKeySequence(Qt::CTRL | Qt::Key_F2),
                           QStringLiteral("Create a new ZIP file; on a diskette drive (a:NAME.ZIP) it can span disks"));
    formatItem_ = NamedAction(file, "FormatDiskette1", QStringLiteral("&Format Diskette"), Qt::Key_F4,
                              QStringLiteral("Format a diskette in a drive of the settings file"));
    file->addSeparator();
    // The active archive's entries into a folder chosen with the desktop's folder dialog.
    extractToItem_ = NamedAction(file, "ExtractTo1", QStringLiteral("&Extract to..."), {},
                                 QStringLiteral("Extract the archive into a folder you choose"));
    connect(extractToItem_, &QAction::triggered, this, [this] {
        if (TMDIChild* child = ActiveArchiveWindow()) child->RunCommand(&TMDIChild::ExtractTo1Click);
    });
    // The archives opened last come before this one, above Exit, each time the menu opens.
    exitSeparator_ = file->addSeparator();
    // Ctrl+F4 closes the active archive window, wherever the focus is in it, as in
    // every multiple-document program here; the program ends with Ctrl+Q or Alt+F4.
    QAction* exit = NamedAction(file, "FileExitItem", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                                QStringLiteral("Exit the application"));
    exit->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::ALT | Qt::Key_F4)});
    auto* closeChild = new QAction(this);
    closeChild->setObjectName(QStringLiteral("CloseArchiveWindow"));
    closeChild->setShortcut(kCloseArchiveWindowKey);
    connect(closeChild, &QAction::triggered, mdi_, &QMdiArea::closeActiveSubWindow);
    addAction(closeChild);
    connect(openItem_, &QAction::triggered, this, &TMainForm::FileOpenItemClick);
    connect(newItem_, &QAction::triggered, this, &TMainForm::N1New1Click);
    connect(formatItem_, &QAction::triggered, this, &TMainForm::FormatDiskette1Click);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(file, &QMenu::aboutToShow, this, &TMainForm::FillFileMenu);

    BuildViewMenu(menuBar()->addMenu(QStringLiteral("&View")));
    BuildConfigurationMenu(menuBar()->addMenu(QStringLiteral("&Configuration")));

    windowMenu_ = menuBar()->addMenu(QStringLiteral("&Window"));
    connect(NamedAction(windowMenu_, "WindowCascadeItem", QStringLiteral("&Cascade")), &QAction::triggered, mdi_,
            &QMdiArea::cascadeSubWindows);
    connect(NamedAction(windowMenu_, "WindowTileItem1", QStringLiteral("Tile &Horizontal")), &QAction::triggered, this,
            &TMainForm::TileHorizontal);
    connect(NamedAction(windowMenu_, "WindowTileItem2", QStringLiteral("Tile &Vertical")), &QAction::triggered, this,
            &TMainForm::TileVertical);
    connect(NamedAction(windowMenu_, "WindowArrangeItem", QStringLiteral("&Arrange Icons")), &QAction::triggered, this,
            &TMainForm::ArrangeIcons);
    connect(NamedAction(windowMenu_, "WindowMinimizeItem", QStringLiteral("&Minimize All")), &QAction::triggered, this,
            &TMainForm::MinimizeAll);
    windowItems_ = windowMenu_->actions();
    connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(NamedAction(help, "Help2", QStringLiteral("&Help"), Qt::Key_F1), &QAction::triggered, this,
            &TMainForm::Help2Click);
    connect(NamedAction(help, "HelpAboutItem", QStringLiteral("&About")), &QAction::triggered, this,
            &TMainForm::HelpAboutItemClick);
}

namespace {

// An icon of the desktop's theme, else the first of the fallbacks it has, else the style's own.
QIcon ThemeIcon(std::initializer_list<const char*> names, QStyle::StandardPixmap fallback) {
    for (const char* name : names)
        if (QIcon::hasThemeIcon(QString::fromLatin1(name))) return QIcon::fromTheme(QString::fromLatin1(name));
    return QApplication::style()->standardIcon(fallback);
}

}  // namespace

// The commands used most, for the active archive window; the keys stay the menus'.
void TMainForm::BuildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("Toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* open = toolbar_->addAction(ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton), QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("ToolOpen"));
    open->setStatusTip(openItem_->statusTip());
    connect(open, &QAction::triggered, this, &TMainForm::FileOpenItemClick);
    using Handler = void (TMDIChild::*)();
    const struct {
        const char* name;
        const char* text;
        std::initializer_list<const char*> icons;
        QStyle::StandardPixmap fallback;
        Handler handler;
        const char* hint;
    } tools[] = {
        {"ToolExtract", "Extract", {"archive-extract", "document-save"}, QStyle::SP_DialogSaveButton,
         &TMDIChild::Extract2Click, "Extract the selected file or directory"},
        {"ToolExtractAll", "Extract all", {"archive-extract", "folder-download", "go-down"}, QStyle::SP_ArrowDown,
         &TMDIChild::ExtractAll1Click, "Extract every file of the archive"},
        {"ToolAdd", "Add", {"archive-insert", "list-add"}, QStyle::SP_FileDialogNewFolder, &TMDIChild::Add3Click,
         "Add the file or directory selected on the right"},
        {"ToolTest", "Test", {"dialog-ok-apply", "dialog-ok", "emblem-default"}, QStyle::SP_DialogApplyButton,
         &TMDIChild::Testarchive1Click, "Test files in archive"},
        {"ToolRemove", "Remove", {"archive-remove", "list-remove", "edit-delete"}, QStyle::SP_TrashIcon,
         &TMDIChild::Remove1Click, "Remove the selected file or directory from the archive"},
    };
    for (const auto& t : tools) {
        QAction* a = toolbar_->addAction(ThemeIcon(t.icons, t.fallback), QString::fromLatin1(t.text));
        a->setObjectName(QString::fromLatin1(t.name));
        a->setStatusTip(QString::fromLatin1(t.hint));
        a->setEnabled(false);
        const Handler handler = t.handler;
        connect(a, &QAction::triggered, this, [this, handler] {
            if (TMDIChild* child = ActiveArchiveWindow()) child->RunCommand(handler);
        });
        archiveTools_ << a;
    }
    toolbar_->setVisible(Settings().ShowToolbar);
}

// How the archive windows show their archives, for all of them and the next ones.
void TMainForm::BuildViewMenu(QMenu* menu) {
    const std::pair<const char*, QString> items[] = {
        {"ViewTree1", QStringLiteral("&Tree")},
        {"ViewDetails1", QStringLiteral("&Details")},
    };
    const QString hints[] = {QStringLiteral("Show the archive as a tree of directories and files"),
                             QStringLiteral("Show the archive as a list of every entry with its details")};
    for (int view = 0; view < 2; ++view) {
        QAction* a = NamedAction(menu, items[view].first, items[view].second, {}, hints[view]);
        a->setCheckable(true);
        archiveView_ << a;
        connect(a, &QAction::triggered, this, [this, view] {
            Settings().ArchiveView = static_cast<uint8_t>(view);
            SetMark(archiveView_, kArchiveViewValues, view);
            SaveSettings();
            ApplyToArchiveWindows();
        });
    }
    menu->addSeparator();
    viewToolbar_ = NamedAction(menu, "ViewToolbar1", QStringLiteral("Tool&bar"), {},
                               QStringLiteral("Show or hide the toolbar"));
    viewToolbar_->setCheckable(true);
    viewToolbar_->setChecked(Settings().ShowToolbar);
    connect(viewToolbar_, &QAction::triggered, this, [this](bool on) {
        Settings().ShowToolbar = on;
        toolbar_->setVisible(on);
        SaveSettings();
    });
}

void TMainForm::BuildConfigurationMenu(QMenu* menu) {
    TarvoSettings& s = Settings();
    auto checkable = [this](QMenu* m, const char* name, const QString& text, const QString& hint = {}) {
        QAction* a = NamedAction(m, name, text, {}, hint);
        a->setCheckable(true);
        return a;
    };
    // A group whose items set one value, check the chosen item and clear the others.
    auto group = [&](QMenu* m, QList<QAction*>& actions, const QList<int>& values,
                     const std::vector<std::pair<const char*, QString>>& items, uint8_t& field, bool apply,
                     const QStringList& hints = {}) {
        for (size_t i = 0; i < items.size(); ++i) {
            QAction* a = checkable(m, items[i].first, items[i].second, hints.value(static_cast<qsizetype>(i)));
            actions << a;
            const int value = values[static_cast<qsizetype>(i)];
            connect(a, &QAction::triggered, this, [this, &actions, values, value, &field, apply] {
                field = static_cast<uint8_t>(value);
                SetMark(actions, values, value);
                SaveSettings();
                if (apply) ApplyToArchiveWindows();
            });
        }
    };
    group(menu->addMenu(QStringLiteral("&Test after compress")), testAfter_, kTestAfterValues,
          {{"Never1", QStringLiteral("&Never")}, {"Prompt3", QStringLiteral("&Prompt")}, {"allways3", QStringLiteral("&Allways")}},
          s.TestAfter, false);
    menu->addSeparator();
    connect(NamedAction(menu, "DefaultOpenDir1", QStringLiteral("&Default Open Dir"), {},
                        QStringLiteral("Default open directory")),
            &QAction::triggered, this, [this] { ChooseDirectory(Settings().DefOpenDir); });
    connect(NamedAction(menu, "DefaultAddDir1", QStringLiteral("Default &Add Dir"), {},
                        QStringLiteral("Default add directory")),
            &QAction::triggered, this, [this] { ChooseDirectory(Settings().DefAddDir); });
    // The path-mask editor belongs to the file-list routines.
    connect(NamedAction(menu, "EditPathMasks1", QStringLiteral("Edit &Path Masks")), &QAction::triggered, this,
            [this] { EditPathMasks(this); });
    menu->addSeparator();
    viewFileInfo_ = checkable(menu, "Viewfileinfo", QStringLiteral("File comments &viewer"),
                              QStringLiteral("Toggle view panel On/Off"));
    connect(viewFileInfo_, &QAction::triggered, this, [this] {
        Settings().FileInformation = !Settings().FileInformation;
        viewFileInfo_->setChecked(Settings().FileInformation);
        SaveSettings();
        ApplyToArchiveWindows();
    });
    viewZipComments_ = checkable(menu, "Viewzipcomments1", QStringLiteral("View &zip comment on open"),
                                 QStringLiteral("Popup Zip comments upon startup"));
    connect(viewZipComments_, &QAction::triggered, this, [this] {
        Settings().ShowComment = !Settings().ShowComment;
        viewZipComments_->setChecked(Settings().ShowComment);
        SaveSettings();
    });
    QMenu* defaults = menu->addMenu(QStringLiteral("Compression &Defaults"));
    recurse_ = checkable(defaults, "Recursedirectories1", QStringLiteral("&Recurse directories"));
    storePath_ = checkable(defaults, "Storepathinformation1", QStringLiteral("&Store path information"));
    connect(recurse_, &QAction::triggered, this, [this] {
        Settings().recursedir = !Settings().recursedir;
        recurse_->setChecked(Settings().recursedir);
        SaveSettings();
    });
    connect(storePath_, &QAction::triggered, this, [this] {
        Settings().storepath = !Settings().storepath;
        storePath_->setChecked(Settings().storepath);
        SaveSettings();
    });
    group(menu->addMenu(QStringLiteral("&Compression Level")), level_, kLevelValues,
          {{"LowFast1", QStringLiteral("&Low (Fastest)")}, {"MediumNormal1", QStringLiteral("&Medium")},
           {"High1", QStringLiteral("&High")}, {"Extra1", QStringLiteral("E&xtra  (Slowest)")}},
          s.Compression, true,
          {QStringLiteral("Set compression level to Low (Fastest)"), QStringLiteral("Set compression level to Medium"),
           QStringLiteral("Set compression level to High"), QStringLiteral("Set compression level to Extra (Slowest)")});
    group(menu->addMenu(QStringLiteral("&Encryption")), encryption_, kEncryptionValues,
          {{"Traditional1", QStringLiteral("&Traditional")}, {"Aes2561", QStringLiteral("&AES-256")}}, s.Encryption,
          true,
          {QStringLiteral("Encrypt with the traditional ZIP cipher, which every tool reads"),
           QStringLiteral("Encrypt with AES-256, which most current tools read")});
    group(menu->addMenu(QStringLiteral("Overwrite")), overwrite_, kOverwriteValues,
          {{"Allways1", QStringLiteral("&Allways")}, {"Onlyifnewer1", QStringLiteral("Only if &newer")},
           {"Prompt1", QStringLiteral("&Prompt")}},
          s.Extract_Overwrite, true);
    group(menu->addMenu(QStringLiteral("&MultiTasking")), multiTask_, kMultiTaskValues,
          {{"None1", QStringLiteral("&None")}, {"Low1", QStringLiteral("&Low")}, {"Medium1", QStringLiteral("&Medium")},
           {"High2", QStringLiteral("&High")}},
          s.MultiTask, false);
    menu->addSeparator();
    connect(NamedAction(menu, "Editorsfont1", QStringLiteral("Editors' &font")), &QAction::triggered, this, [this] {
        TarvoSettings& st = Settings();
        // "System" is the desktop's interface font; it keeps its name unless another is chosen.
        const QString name = QString::fromStdString(st.FontName);
        QFont font = QApplication::font();
        if (name != QLatin1String("System")) font.setFamily(name);
        font.setPointSize(st.FontSize > 0 ? st.FontSize : 10);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this, QStringLiteral("Editors' font"));
        if (ok) {
            st.FontName = chosen.family().toStdString();
            st.FontSize = static_cast<uint8_t>(std::clamp(chosen.pointSize(), 1, 255));
        }
        SaveSettings();
    });
}

void TMainForm::SetCheckMarks() {
    const TarvoSettings& s = Settings();
    SetMark(overwrite_, kOverwriteValues, s.Extract_Overwrite);
    viewZipComments_->setChecked(s.ShowComment);
    viewFileInfo_->setChecked(s.FileInformation);
    SetMark(testAfter_, kTestAfterValues, s.TestAfter);
    SetMark(level_, kLevelValues, s.Compression);
    SetMark(encryption_, kEncryptionValues, s.Encryption);
    SetMark(multiTask_, kMultiTaskValues, s.MultiTask);
    SetMark(archiveView_, kArchiveViewValues, s.ArchiveView);
    storePath_->setChecked(s.storepath);
    recurse_->setChecked(s.recursedir);
}

void TMainForm::ChooseDirectory(std::string& setting) {
    setting = ::ChooseDirectory(this, QString::fromStdString(setting)).toStdString();
    SaveSettings();
}

void TMainForm::ApplyToArchiveWindows() {
    const TarvoSettings& s = Settings();
    for (TMDIChild* child : ArchiveWindows()) {
        if (ArchiveEngine* engine = child->Engine()) {
            engine->SetCompressionLevel(s.Compression);
            engine->SetEncryption(s.Encryption);
            engine->SetOverwriteMode(s.Extract_Overwrite);
            engine->SetThreads(s.Threads);
        }
        child->ShowCommentPanel(s.FileInformation);
        child->ShowArchiveView(s.ArchiveView);
    }
}

QList<TMDIChild*> TMainForm::ArchiveWindows() const {
    QList<TMDIChild*> children;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<TMDIChild*>(w->widget())) children << child;
    return children;
}

TMDIChild* TMainForm::ActiveArchiveWindow() const {
    // The current window counts also while the frame itself is inactive (a drop from another program).
    QMdiSubWindow* w = mdi_->currentSubWindow();
    return w ? qobject_cast<TMDIChild*>(w->widget()) : nullptr;
}

TMDIChild* TMainForm::OpenArchiveWindow(const QString& fileName, bool createNew, uint8_t hostOs, bool mustExist) {
    // Free system resources are no concern on this platform: there is no check to fail.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* child = new TMDIChild;
    child->SetArchivePath(fileName);
    child->SetMustExist(mustExist);
    if (createNew && child->Engine()) {
        child->Engine()->CreateNew(fileName.toStdString());
        child->Engine()->SetOsType(hostOs);
    }
    QMdiSubWindow* window = mdi_->addSubWindow(child);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Its system menu's Close names the frame's key but leaves the key to the frame:
    // held by both, it would be ambiguous and do nothing.
    for (QAction* a : window->systemMenu() ? window->systemMenu()->actions() : QList<QAction*>())
        if (a->shortcut() == kCloseArchiveWindowKey) {
            a->setShortcut(QKeySequence());
            a->setText(a->text() + QLatin1Char('\t') + kCloseArchiveWindowKey.toString(QKeySequence::NativeText));
        }
    window->show();
    // Shown at the size of the last one: moved back where it would leave the area.
    const QRect area = mdi_->viewport()->rect();
    const QRect placed = window->geometry();
    window->move(std::max(0, std::min(placed.left(), area.width() - placed.width())),
                 std::max(0, std::min(placed.top(), area.height() - placed.height())));
    connect(child, &TMDIChild::CommandFinished, this, &TMainForm::ChildCommandFinished);
    // Once the double click that asked has finished, as a drop is handled.
    connect(
        child, &TMDIChild::ArchiveOpenAsked, this,
        [this](const QString& name) { OpenArchiveWindow(ArchiveNameOf(name, QDir::currentPath()), false, 0, true); },
        Qt::QueuedConnection);
    if (!child->OpenArchive()) {
        mdi_->removeSubWindow(window);
        delete window;
        QApplication::restoreOverrideCursor();
        return nullptr;
    }
    ApplyToArchiveWindows();
    RememberRecent(fileName);
    // The comment editor opens once the window is up (kOpenEditorMessage).
    if (child->Engine() && !child->Engine()->ArchiveComment().empty() && Settings().ShowComment)
        QMetaObject::invokeMethod(child, &TMDIChild::EditZipComment1Click, Qt::QueuedConnection);
    QApplication::restoreOverrideCursor();
    return child;
}

void TMainForm::FileOpenItemClick() {
    ArchiveFileDialog dialog(this, QStringLiteral("Open Zip File"), QString::fromStdString(Settings().DefOpenDir));
    dialog.setNameFilters({QStringLiteral("Zip Files (*.zip *.exe)"), QStringLiteral("All files (*)")});
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    if (dialog.exec() != QDialog::Accepted) return;
    // A name that is no file is refused, by the dialog for host names; on a
    // diskette it may be the wrong diskette in the drive, which the window says.
    for (const QString& name : dialog.ChosenArchives()) OpenArchiveWindow(name, false, 0, IsDisketteName(name));
}

void TMainForm::N1New1Click() {
    ArchiveFileDialog dialog(this, QStringLiteral("Create Zip File"), QString::fromStdString(Settings().DefOpenDir));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Zip Files (*.zip)"));
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenArchives().isEmpty()) return;
    OpenArchiveWindow(dialog.ChosenArchives().first(), true, platform::ZIP_HOST_UNIX);
}

void TMainForm::FormatDiskette1Click() { ShowFormatter(this); }

void TMainForm::Help2Click() {
    if (!help_) {
        help_ = new HelpWindow(this);
        help_->setAttribute(Qt::WA_DeleteOnClose);
        // Over the frame, and never taller or wider than the screen.
        if (const QScreen* screen = this->screen())
            help_->resize(help_->size().boundedTo(screen->availableGeometry().size() * 9 / 10));
        CenterOnParent(help_, this);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TMainForm::HelpAboutItemClick() {
    TAboutBox about(this);
    about.adjustSize();
    CenterOnParent(&about, this);
    about.exec();
}

void TMainForm::FillWindowMenu() {
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    for (QAction* a : windowItems_) a->setEnabled(!windows.isEmpty());
    // After the five commands: one entry per archive window.
    const QList<QAction*> all = windowMenu_->actions();
    for (QAction* a : all)
        if (!windowItems_.contains(a)) {
            windowMenu_->removeAction(a);
            a->deleteLater();
        }
    if (windows.isEmpty()) return;
    windowMenu_->addSeparator();
    int n = 1;
    for (QMdiSubWindow* w : windows) {
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
    }
}

void TMainForm::RememberRecent(const QString& fileName) {
    const std::string path = platform::FileExists(fileName.toStdString()) && QFileInfo(fileName).isRelative()
                                 ? QFileInfo(fileName).absoluteFilePath().toStdString()
                                 : fileName.toStdString();
    std::vector<std::string>& recent = Settings().RecentArchives;
    std::erase(recent, path);
    recent.insert(recent.begin(), path);
    if (recent.size() > TarvoSettings::kRecentArchives) recent.resize(TarvoSettings::kRecentArchives);
    SaveSettings();
}

void TMainForm::FillFileMenu() {
    extractToItem_->setEnabled(ActiveArchiveWindow() != nullptr);
    for (QAction* a : std::exchange(recentItems_, {})) {
        fileMenu_->removeAction(a);
        a->deleteLater();
    }
    // Archives that are gone are dropped from the list.
    std::vector<std::string>& recent = Settings().RecentArchives;
    const std::size_t before = recent.size();
    std::erase_if(recent, [](const std::string& path) { return !platform::FileExists(path); });
    if (recent.size() != before) SaveSettings();
    if (!recent.empty()) recentItems_ << fileMenu_->insertSeparator(exitSeparator_);
    int n = 1;
    for (const std::string& stored : recent) {
        const QString path = QString::fromStdString(stored);
        const QString shown = fontMetrics().elidedText(path, Qt::ElideMiddle, 60 * fontMetrics().averageCharWidth());
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(n++).arg(QString(shown).replace(QLatin1Char('&'), QLatin1String("&&"))), fileMenu_);
        a->setObjectName(QStringLiteral("RecentArchive%1").arg(n - 1));
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] { OpenArchiveWindow(path, false, 0, true); });
        fileMenu_->insertAction(exitSeparator_, a);
        recentItems_ << a;
    }
}

void TMainForm::TileHorizontal() { TileShownWindows(mdi_, false); }

void TMainForm::TileVertical() { TileShownWindows(mdi_, true); }

void TMainForm::ArrangeIcons() {
    const QRect area = mdi_->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized()) continue;
        const QSize size = w->size();
        if (x > 0 && x + size.width() > area.width()) x = 0;
        w->move(x, area.height() - size.height());
        x += size.width();
    }
}

void TMainForm::MinimizeAll() {
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = windows.size() - 1; i >= 0; --i) windows[i]->showMinimized();
}

void TMainForm::ChildActivated(QMdiSubWindow* window) {
    // The active archive window's menus join the bar, and its F2, Ctrl+F2 and F4 win over the frame's.
    // A window deleted outright has taken its menus with it already.
    for (const QPointer<QAction>& a : childMenus_)
        if (a) menuBar()->removeAction(a);
    childMenus_.clear();
    auto* child = window ? qobject_cast<TMDIChild*>(window->widget()) : nullptr;
    const bool childActive = child != nullptr;
    openItem_->setShortcuts(childActive ? QList<QKeySequence>{kOpenKey}
                                        : QList<QKeySequence>{QKeySequence(Qt::Key_F2), kOpenKey});
    newItem_->setShortcut(childActive ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_F2));
    formatItem_->setShortcut(childActive ? QKeySequence() : QKeySequence(Qt::Key_F4));
    // The frame itself lost the focus (another window of the program): its archive window stays current.
    const bool archiveCurrent = childActive || (!window && !isActiveWindow() && ActiveArchiveWindow());
    for (QAction* a : archiveTools_) a->setEnabled(archiveCurrent);
    if (!child) return;
    QAction* before = windowMenu_->menuAction();
    menuBar()->insertMenu(before, child->ArchiveMenu());
    menuBar()->insertMenu(before, child->ZipFileMenu());
    childMenus_ = {child->ArchiveMenu()->menuAction(), child->ZipFileMenu()->menuAction()};
}

void TMainForm::HandOver(const QString& fileName) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (!fileName.isEmpty()) OpenArchiveWindow(fileName, false, 0, true);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Entries dragged out of an archive tree are files for other programs, not new files for an archive.
    if (event->mimeData()->hasUrls() && !event->mimeData()->hasFormat(TreeDrag::MimeType())) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (const QString name = DroppedArchiveName(url); !name.isEmpty()) files << name;
    event->acceptProposedAction();
    // Handled after the drop has finished, so no archive work runs inside it.
    if (!files.isEmpty()) QTimer::singleShot(0, this, [this, files] { DroppedFiles(files); });
}

void TMainForm::DroppedFiles(const QStringList& files) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (ArchiveWindows().isEmpty()) FileOpenItemClick();
    const QList<TMDIChild*> windows = ArchiveWindows();
    if (windows.isEmpty()) return;
    if (windows.size() > 1) {
        QStringList captions;
        for (TMDIChild* w : windows) captions << w->windowTitle();
        TMdiChildListFrm chooser(captions, this);
        CenterOnParent(&chooser, this);
        const int chosen = chooser.exec() - 1;
        // Leaving the dialog without a choice adds the files nowhere.
        if (chosen < 0 || chosen >= windows.size()) return;
        mdi_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(windows[chosen]->parentWidget()));
    }
    if (TMDIChild* target = ActiveArchiveWindow()) target->DropFiles(files);
}

namespace {

void CollectKeyedActions(const QList<QAction*>& actions, QList<const QAction*>& out) {
    for (const QAction* a : actions) {
        if (const QMenu* menu = a->menu()) CollectKeyedActions(menu->actions(), out);
        else if (!a->shortcuts().isEmpty()) out << a;
    }
}

}  // namespace

bool TMainForm::IsCommandKey(const QKeyEvent* key) const {
    const QKeySequence pressed(key->keyCombination());
    QList<const QAction*> actions;
    CollectKeyedActions(menuBar()->actions(), actions);
    CollectKeyedActions(this->actions(), actions);
    if (const TMDIChild* child = ActiveArchiveWindow()) CollectKeyedActions(child->actions(), actions);
    for (const QAction* a : actions)
        if (a->isEnabled() && a->shortcuts().contains(pressed)) return true;
    return false;
}

// A key that a command of the menus has is that command's wherever the focus is
// in the frame: a widget that would take it for itself (the speed search, Ctrl+Z
// as undo) does not get it.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && IsCommandKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::event(QEvent* event) {
    // The area behind the archive windows follows a theme changed while the program runs.
    if (event->type() == QEvent::PaletteChange) mdi_->setBackground(palette().color(QPalette::Dark));
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        status_->setText(tip.isEmpty() ? QString::fromLatin1(kLongName) : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (activated_) return;
    activated_ = true;
    if (startupArchives_.isEmpty()) return;
    QTimer::singleShot(0, this, [this] {
        raise();
        for (const QString& name : startupArchives_) OpenArchiveWindow(name, false, 0, true);
    });
}

QString TMainForm::StatusPanelText() const { return status_->text(); }

void TMainForm::closeEvent(QCloseEvent* event) {
    closePending_ = false;
    for (TMDIChild* child : ArchiveWindows()) {
        if (child->IsBusy()) {
            // Confirmed: the frame closes once that window's command has returned.
            closePending_ = child->FormCloseQuery() || child->ClosePending();
            event->ignore();
            return;
        }
        child->SaveGeometryToSettings();
    }
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (!w->close()) {
            event->ignore();
            return;
        }
    event->accept();
}

void TMainForm::ChildCommandFinished() {
    if (closePending_) QTimer::singleShot(0, this, &QWidget::close);
}
