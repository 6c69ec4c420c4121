#include "TMDIChild.h"

#include "ArchiveDetailsView.h"
#include "CommandProgress.h"
#include "DesktopFont.h"
#include "MessageBoxes.h"
#include "TQueltGauge.h"
#include "TreeDrag.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TzipViewer.h"
#include "YieldMessages.h"

#include "engine/zip_file.h"
#include "platform/files.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const char* const kIdleStatus = "Tarvo for Linux";
// Neither tree is squeezed out of sight by the splitter or the header.
constexpr int kSmallestPaneWidth = 60;
constexpr double kDefaultArchiveShare = 0.45;

// The forms' pixel sizes, grown or shrunk with the desktop's font size.
QFont SystemFont(int pixels, bool bold) { return DesktopScaledFont(pixels, bold); }

QLabel* ValuePanel(const QString& hint) {
    auto* label = new QLabel;
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(80);
    label->setStatusTip(hint);
    label->setToolTip(hint);
    return label;
}

}  // namespace

TMDIChild::TMDIChild(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zip File"));
    BuildLayout();
    BuildMenus();

    if (EngineFactory()) {
        std::unique_ptr<ArchiveEngine> engine = EngineFactory()();
        engine_ = engine.get();
        CtrlZipFile->SetZipFile(std::move(engine));
    }
    connect(CtrlZipFile, &TzipViewer::Progress, this, [this](TzipViewer*, quint16 p) { CtrlZipFileProgress(p); });
    connect(CtrlZipFile, &TzipViewer::OverAllProgress, this,
            [this](TzipViewer*, quint16 p) { CtrlZipFileOverAllProgress(p); });
    connect(CtrlZipFile, &TzipViewer::StatusMessage, this,
            [this](TzipViewer*, const QString& m) { CtrlZipFileStatusMessage(m); });
    connect(CtrlZipFile, &TzipViewer::EntryWork, this, [this](TzipViewer*, int index, bool done) {
        if (!work_) return;
        done ? work_->EntryDone(index) : work_->EntryBegun(index);
        ShowWork();
    });
    connect(CtrlZipFile, &QTreeWidget::currentItemChanged, this, [this] {
        if (treeChanging_) return;
        ShowEntryInfo();
        TreeSelectionToDetails();
    });
    auto* drag = new TreeDrag(CtrlZipFile, Ctrldirs, this);
    drag->AddArchiveView(CtrlZipDetails);
    drag->SetArchiveDragData([this] { return ArchiveDragData(); });
    connect(drag, &TreeDrag::DirectoryTreeDropped, this, [this](TdirOutline* source) {
        dropSource_ = source;
        RunCommand(&TMDIChild::DropFromDirectoryTree);
    });
    connect(drag, &TreeDrag::ArchiveTreeDropped, this, [this] { RunCommand(&TMDIChild::Extract2Click); });
    connect(CtrlZipFile, &QTreeWidget::itemDoubleClicked, this, [this] { RunCommand(&TMDIChild::Internal1Click); });
    connect(CtrlZipDetails, &QAbstractItemView::doubleClicked, this, [this] { RunCommand(&TMDIChild::Internal1Click); });
    connect(Ctrldirs, &QTreeWidget::itemDoubleClicked, this, [this] { RunCommand(&TMDIChild::CtrldirsDblClick); });

    cancelpanel->hide();
    ShowCommentPanel(Settings().FileInformation);
    ShowArchiveView(Settings().ArchiveView);
}

// The trees still signal while their children are torn down; this window must not hear it.
TMDIChild::~TMDIChild() {
    // The drag helper filters both trees' events: it goes first, so it never
    // looks at one tree while the other is already gone.
    delete findChild<TreeDrag*>(QString(), Qt::FindDirectChildrenOnly);
    CtrlZipFile->disconnect(this);
    Ctrldirs->disconnect(this);
}

void TMDIChild::BuildLayout() {
    const QFont labelFont = SystemFont(11, true);

    // Top: the information panel, centred, over the header of the two trees.
    Panel5 = new QWidget;
    Panel5->setObjectName(QStringLiteral("Panel5"));
    CtrlPanel = new QWidget(Panel5);
    CtrlPanel->setObjectName(QStringLiteral("CtrlPanel"));
    auto* grid = new QGridLayout(CtrlPanel);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(3);
    static const char* const kLabels[7] = {"Size ", "Zip Size ", "Date ", "Time ", "Method ", "Ratio ", "Attr "};
    static const char* const kHints[7] = {"Original file size", "Compressed file size", "File date", "File time",
                                          "Compression method", "Compression ratio",
                                          "File attributes, * = Encrypted file"};
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kLabels[i]));
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        values_[i] = ValuePanel(QString::fromLatin1(kHints[i]));
        values_[i]->setFont(labelFont);
        const int row = i < 4 ? 0 : 1, column = (i < 4 ? i : i - 4) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(values_[i], row, column + 1);
    }
    // Date and time panels as wide as the locale's widest texts, so none is cut.
    EntryInfo widest;
    widest.size = 1;
    widest.dosDate = static_cast<uint16_t>(((2088 - 1980) << 9) | (12 << 5) | 28);
    widest.dosTime = static_cast<uint16_t>((23 << 11) | (58 << 5) | 29);
    const EntryInfoTexts sample = FormatEntryInfo(widest);
    const QFontMetrics metrics(labelFont);
    values_[2]->setMinimumWidth(std::max(80, metrics.horizontalAdvance(sample.date + QStringLiteral("00")) + 8));
    values_[3]->setMinimumWidth(std::max(80, metrics.horizontalAdvance(sample.time + QStringLiteral("0")) + 8));
    // Sizes up to a terabyte, which Zip64 entries reach, in full.
    const int sizeWidth = std::max(80, metrics.horizontalAdvance(QStringLiteral("000000000000")) + 8);
    values_[0]->setMinimumWidth(sizeWidth);
    values_[1]->setMinimumWidth(sizeWidth);
    CtrlPanel->adjustSize();

    headerModel_ = new QStandardItemModel(0, 2, this);
    headerModel_->setHorizontalHeaderLabels({QStringLiteral("Zip File contents"), QStringLiteral("Directories and files")});
    Header1 = new QHeaderView(Qt::Horizontal);
    Header1->setObjectName(QStringLiteral("Header1"));
    Header1->setModel(headerModel_);
    Header1->setSectionsClickable(false);
    Header1->setStretchLastSection(true);
    Header1->setFixedHeight(Header1->sizeHint().height());
    Header1->resizeSection(0, 244);
    connect(Header1, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0 && !syncingHeader_) ApplyHeaderToPanels();
    });

    auto* top = new QVBoxLayout(Panel5);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addSpacing(CtrlPanel->sizeHint().height());
    top->addWidget(Header1);
    Panel5->installEventFilter(this);

    // Middle: the archive tree with its speed search, and the directory tree.
    CtrlZipFilePanel = new QWidget;
    CtrlZipFilePanel->setObjectName(QStringLiteral("CtrlZipFilePanel"));
    CtrlZipFile = new TzipViewer;
    CtrlZipFile->setObjectName(QStringLiteral("CtrlZipFile"));
    CtrlZipFile->SetItemHeight(18);
    CtrlZipFile->SetItemSeparator(QStringLiteral("\\"));
    CtrlZipFile->FileMask = QStringLiteral("*.*");
    CtrlZipFile->setFont(SystemFont(15, false));
    CtrlZipFile->installEventFilter(this);
    CtrlZipFile->viewport()->installEventFilter(this);
    SpeedSearch = new QLineEdit;
    SpeedSearch->setObjectName(QStringLiteral("SpeedSearch"));
    SpeedSearch->setStatusTip(QStringLiteral("Speed search, type in filenames to find (F3=Find Next)"));
    SpeedSearch->setPlaceholderText(QStringLiteral("Speed search"));
    SpeedSearch->installEventFilter(this);
    connect(SpeedSearch, &QLineEdit::textChanged, this, &TMDIChild::SpeedSearchChange);
    BuildArchiveViews();
    auto* left = new QVBoxLayout(CtrlZipFilePanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    left->addWidget(archiveViews_, 1);
    // Below the archive, as file managers have their filter bar: the speed
    // search, which jumps to a name, and the filter, which narrows to names.
    auto* searches = new QHBoxLayout;
    searches->setSpacing(2);
    searches->addWidget(SpeedSearch, 1);
    searches->addWidget(FilterEdit, 1);
    left->addLayout(searches);
    setTabOrder(SpeedSearch, FilterEdit);

    CtrlDirPanel = new QWidget;
    CtrlDirPanel->setObjectName(QStringLiteral("CtrlDirPanel"));
    Ctrldirs = new TdirOutline;
    Ctrldirs->setObjectName(QStringLiteral("Ctrldirs"));
    Ctrldirs->SetItemHeight(18);
    Ctrldirs->SetItemSeparator(QStringLiteral("\\"));
    Ctrldirs->SetShowFiles(true);
    Ctrldirs->setFont(SystemFont(15, false));
    Ctrldirs->viewport()->installEventFilter(this);
    auto* right = new QVBoxLayout(CtrlDirPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(Ctrldirs);

    // The user moves the border between the trees; a wider window widens both
    // by their shares (the splitter keeps its children's proportions).
    TreeSplitter = new QSplitter(Qt::Horizontal);
    TreeSplitter->setObjectName(QStringLiteral("TreeSplitter"));
    TreeSplitter->setChildrenCollapsible(false);
    TreeSplitter->addWidget(CtrlZipFilePanel);
    TreeSplitter->addWidget(CtrlDirPanel);
    CtrlZipFilePanel->setMinimumWidth(kSmallestPaneWidth);
    CtrlDirPanel->setMinimumWidth(kSmallestPaneWidth);
    SetArchiveShare(kDefaultArchiveShare);
    connect(TreeSplitter, &QSplitter::splitterMoved, this, [this] { ApplyPanelsToHeader(); });
    CtrlZipFilePanel->installEventFilter(this);

    // The selected entry's comment.
    Panel4 = new QWidget;
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setStatusTip(QStringLiteral("Comment of the selected file"));
    auto* comment = new QVBoxLayout(Panel4);
    comment->setContentsMargins(0, 0, 0, 0);
    comment->addWidget(Memo1);
    Panel4->setFixedHeight(66);

    // Bottom: status line, Cancel, the two gauges.
    auto* Panel3 = new QWidget;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    StatusLine = new QLabel(QString::fromLatin1(kIdleStatus));
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFont(SystemFont(9 + 3, true));
    Panel3->setFixedHeight(std::max(26, QFontMetrics(StatusLine->font()).height() + 10));
    StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusLine->setMinimumWidth(1);  // a long path is cut, it does not widen the window
    ProgressLine = new QLabel;
    ProgressLine->setObjectName(QStringLiteral("ProgressLine"));
    ProgressLine->setFont(StatusLine->font());
    ProgressLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProgressLine->setStatusTip(QStringLiteral("The file at work, the speed and the time left"));
    ProgressLine->hide();
    cancelpanel = new QWidget;
    cancelpanel->setObjectName(QStringLiteral("cancelpanel"));
    Button1 = new QPushButton(QStringLiteral("&Cancel"), cancelpanel);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As wide as the style and the font need for the whole caption.
    cancelpanel->setFixedWidth(std::max(58, Button1->sizeHint().width()));
    Button1->setStatusTip(QStringLiteral("cancel processing"));
    auto* cancelLayout = new QHBoxLayout(cancelpanel);
    cancelLayout->setContentsMargins(0, 0, 0, 0);
    cancelLayout->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, &TMDIChild::Cancel);
    auto* Panel7 = new QWidget;
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setFixedWidth(108);
    QueltGauge2 = new TQueltGauge;
    QueltGauge2->setObjectName(QStringLiteral("QueltGauge2"));
    QueltGauge2->setFixedWidth(53);
    QueltGauge2->SetForeColor(QColor(0, 255, 0));
    QueltGauge2->setStatusTip(QStringLiteral("Overall progress"));
    QueltGauge1 = new TQueltGauge;
    QueltGauge1->setObjectName(QStringLiteral("QueltGauge1"));
    QueltGauge1->SetForeColor(QColor(255, 0, 0));
    QueltGauge1->setFont(SystemFont(12, true));
    QueltGauge1->setStatusTip(QStringLiteral("Current action progress"));
    for (TQueltGauge* g : {QueltGauge1, QueltGauge2}) g->setMinimumHeight(1);
    auto* gauges = new QHBoxLayout(Panel7);
    gauges->setContentsMargins(0, 2, 0, 2);
    gauges->setSpacing(0);
    gauges->addWidget(QueltGauge2);
    gauges->addWidget(QueltGauge1, 1);
    auto* bottom = new QHBoxLayout(Panel3);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    bottom->addWidget(StatusLine, 1);
    bottom->addWidget(ProgressLine);
    bottom->addWidget(cancelpanel);
    bottom->addWidget(Panel7);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(2, 2, 2, 2);
    form->setSpacing(2);
    form->addWidget(Panel5);
    form->addWidget(TreeSplitter, 1);
    form->addWidget(Panel4);
    form->addWidget(Panel3);
    setFocusProxy(SpeedSearch);
}

void TMDIChild::BuildMenus() {
    // Every entry runs its handler and is registered under the handler's name.
    using Handler = void (TMDIChild::*)();
    auto command = [this](QMenu* menu, const QString& text, const char* name, Handler handler,
                          const QKeySequence& key = {}, const QString& hint = {}) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);  // the key works wherever the focus is in this window, not only in the open menu
        }
        if (!hint.isEmpty()) a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [this, handler] { RunCommand(handler); });
        commands_.insert(QLatin1String(name), a);
        return a;
    };
    archiveMenu_ = new QMenu(QStringLiteral("&Archive"), this);
    archiveMenu_->setStatusTip(QStringLiteral("Archive related commands"));
    QMenu* special = archiveMenu_->addMenu(QStringLiteral("Speci&al"));
    command(special, QStringLiteral("&Make directory"), "MakeDirectory1Click", &TMDIChild::MakeDirectory1Click);
    command(special, QStringLiteral("&Remove directory"), "RemoveDirectory1Click", &TMDIChild::RemoveDirectory1Click);
    archiveMenu_->addSeparator();
    command(archiveMenu_, QStringLiteral("&Edit Zip file comments"), "EditZipComment1Click",
            &TMDIChild::EditZipComment1Click, QKeySequence(Qt::CTRL | Qt::Key_Z),
            QStringLiteral("Edit comments associated with th Zip file"));
    archiveMenu_->addSeparator();
    command(archiveMenu_, QStringLiteral("&Recompress"), "Recompress1Click", &TMDIChild::Recompress1Click);
    command(archiveMenu_, QStringLiteral("&Sort Zip File"), "SortZipFile1Click", &TMDIChild::SortZipFile1Click);
    archiveMenu_->addSeparator();
    command(archiveMenu_, QStringLiteral("&Make EXE file"), "MakeEXEfile1Click", &TMDIChild::MakeEXEfile1Click);
    command(archiveMenu_, QStringLiteral("Make &Zip from EXE"), "MakeZipfromEXE1Click",
            &TMDIChild::MakeZipfromEXE1Click);
    archiveMenu_->addSeparator();
    command(archiveMenu_, QStringLiteral("Se&nd"), "N14Click", &TMDIChild::N14Click, QKeySequence(Qt::CTRL | Qt::Key_S));
    command(archiveMenu_, QStringLiteral("&Test archive"), "Testarchive1Click", &TMDIChild::Testarchive1Click,
            QKeySequence(Qt::CTRL | Qt::Key_T), QStringLiteral("Test files in archive"));
    command(archiveMenu_, QStringLiteral("&PkUnzip Test"), "PkUnzipTest1Click", &TMDIChild::PkUnzipTest1Click);
    archiveMenu_->addSeparator();
    command(archiveMenu_, QStringLiteral("Re&build using local header Information"),
            "RebuildusinglocalheaderInformation1Click", &TMDIChild::RebuildusinglocalheaderInformation1Click);
    // Find next: a key only, never shown in the menu.
    auto* findNext = new QAction(this);
    findNext->setShortcut(Qt::Key_F3);
    findNext->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findNext, &QAction::triggered, this, &TMDIChild::FindNext);
    addAction(findNext);
    // The filter field, as the key is for a filter in the desktop's file managers.
    auto* toFilter = new QAction(this);
    toFilter->setObjectName(QStringLiteral("FocusFilter"));
    toFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    toFilter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(toFilter, &QAction::triggered, this, [this] {
        FilterEdit->setFocus(Qt::ShortcutFocusReason);
        FilterEdit->selectAll();
    });
    addAction(toFilter);

    zipFileMenu_ = new QMenu(QStringLiteral("Zip File"), this);
    zipFileMenu_->setStatusTip(QStringLiteral("Archive related commands"));
    command(zipFileMenu_, QStringLiteral("&Properties"), "FilePropClick", &TMDIChild::FilePropClick);
    // No key: F3 is Find next's.
    command(zipFileMenu_, QStringLiteral("&Add / Move"), "Add3Click", &TMDIChild::Add3Click);
    QMenu* extract = zipFileMenu_->addMenu(QStringLiteral("&Extract"));
    command(extract, QStringLiteral("&File/Dir"), "Extract2Click", &TMDIChild::Extract2Click, QKeySequence(Qt::Key_F2));
    command(extract, QStringLiteral("&All"), "ExtractAll1Click", &TMDIChild::ExtractAll1Click,
            QKeySequence(Qt::CTRL | Qt::Key_F2));
    QMenu* remove = zipFileMenu_->addMenu(QStringLiteral("&Remove"));
    command(remove, QStringLiteral("&File/Dir"), "Remove1Click", &TMDIChild::Remove1Click);
    command(remove, QStringLiteral("&By wildcard"), "Bywildcard1Click", &TMDIChild::Bywildcard1Click);
    command(remove, QStringLiteral("&All"), "RemoveAll2Click", &TMDIChild::RemoveAll2Click);
    zipFileMenu_->addSeparator();
    QMenu* view = zipFileMenu_->addMenu(QStringLiteral("&View/Edit"));
    command(view, QStringLiteral("&Internal Editor"), "Internal1Click", &TMDIChild::Internal1Click,
            QKeySequence(Qt::Key_F4), QStringLiteral("View/Edit selected file"));
    command(view, QStringLiteral("&ANSI graphics viewer"), "ANSIgraphicviewer1Click",
            &TMDIChild::ANSIgraphicviewer1Click, QKeySequence(Qt::Key_F8));
    command(view, QStringLiteral("&Run associated program"), "Associatedprogram1Click",
            &TMDIChild::Associatedprogram1Click, QKeySequence(Qt::Key_F5), QStringLiteral("View/Edit selected file"));
    zipFileMenu_->addSeparator();
    command(zipFileMenu_, QStringLiteral("&Edit File Comments"), "EditFileComment1Click",
            &TMDIChild::EditFileComment1Click, QKeySequence(Qt::Key_F6), QStringLiteral("Edit selected file comments"));

    popupMenu1_ = new QMenu(this);
    command(popupMenu1_, QStringLiteral("&Properties"), "FilePropClick", &TMDIChild::FilePropClick);
    QMenu* pExtract = popupMenu1_->addMenu(QStringLiteral("&Extract"));
    command(pExtract, QStringLiteral("&File/Dir"), "Extract2Click", &TMDIChild::Extract2Click);
    command(pExtract, QStringLiteral("&All"), "ExtractAll1Click", &TMDIChild::ExtractAll1Click);
    QMenu* pRemove = popupMenu1_->addMenu(QStringLiteral("&Remove"));
    command(pRemove, QStringLiteral("&Remove File/Dir"), "Remove1Click", &TMDIChild::Remove1Click);
    command(pRemove, QStringLiteral("Remove &by wildcard"), "Bywildcard1Click", &TMDIChild::Bywildcard1Click);
    command(pRemove, QStringLiteral("Remove &All"), "RemoveAll2Click", &TMDIChild::RemoveAll2Click);
    QMenu* pTest = popupMenu1_->addMenu(QStringLiteral("&Test"));
    command(pTest, QStringLiteral("&Internal"), "Testarchive1Click", &TMDIChild::Testarchive1Click);
    command(pTest, QStringLiteral("&PkUnzip Test"), "PkUnzipTest1Click", &TMDIChild::PkUnzipTest1Click);
    popupMenu1_->addSeparator();
    QMenu* pView = popupMenu1_->addMenu(QStringLiteral("&View/Edit"));
    command(pView, QStringLiteral("&Internal Editor"), "Internal1Click", &TMDIChild::Internal1Click);
    command(pView, QStringLiteral("&ANSI graphics viewer"), "ANSIgraphicviewer1Click",
            &TMDIChild::ANSIgraphicviewer1Click);
    command(pView, QStringLiteral("&Run associated program"), "Associatedprogram1Click",
            &TMDIChild::Associatedprogram1Click);
    popupMenu1_->addSeparator();
    QMenu* pOther = popupMenu1_->addMenu(QStringLiteral("&Other"));
    command(pOther, QStringLiteral("&Recompress"), "Recompress1Click", &TMDIChild::Recompress1Click);
    command(pOther, QStringLiteral("&Sort Zip File"), "SortZipFile1Click", &TMDIChild::SortZipFile1Click);
    popupMenu1_->addSeparator();
    QMenu* pExpand = popupMenu1_->addMenu(QStringLiteral("&Expand"));
    connect(pExpand->addAction(QStringLiteral("&Expand branch (+)")), &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = CtrlZipFile->currentItem()) item->setExpanded(true);
    });
    connect(pExpand->addAction(QStringLiteral("&Expand all")), &QAction::triggered, this, [this] {
        if (!RefuseIfBusy()) CtrlZipFile->FullExpand();
    });
    QMenu* pCollapse = popupMenu1_->addMenu(QStringLiteral("&Collapse"));
    connect(pCollapse->addAction(QStringLiteral("&Collapse branch (-)")), &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = CtrlZipFile->currentItem()) item->setExpanded(false);
    });
    connect(pCollapse->addAction(QStringLiteral("&Collapse all")), &QAction::triggered, this, [this] {
        for (int i = 0; i < CtrlZipFile->topLevelItemCount(); ++i) CtrlZipFile->topLevelItem(i)->setExpanded(false);
    });

    popupMenu3_ = new QMenu(this);
    command(popupMenu3_, QStringLiteral("&Add/Move to archive"), "Add3Click", &TMDIChild::Add3Click);
    popupMenu3_->addSeparator();
    command(popupMenu3_, QStringLiteral("&Make Directory"), "MakeDirectory1Click", &TMDIChild::MakeDirectory1Click);
    command(popupMenu3_, QStringLiteral("&Remove Directory"), "RemoveDirectory1Click",
            &TMDIChild::RemoveDirectory1Click);
}

void TMDIChild::SetArchivePath(const QString& path) {
    archivePath_ = path;
    setWindowTitle(path);
}

void TMDIChild::SetWaitCursor(bool waiting) {
    const QCursor cursor = waiting ? QCursor(Qt::WaitCursor) : QCursor(Qt::ArrowCursor);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(CtrlZipFile), static_cast<QWidget*>(Ctrldirs),
                       static_cast<QWidget*>(CtrlZipDetails), static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Header1)})
        waiting ? w->setCursor(cursor) : w->unsetCursor();
}

bool TMDIChild::RefuseIfBusy() {
    if (!busy_) return false;
    QApplication::beep();
    return true;
}

void TMDIChild::ShowCancel(bool on) {
    Button1->setEnabled(on);
    cancelpanel->setVisible(on);
    cancelled_ = false;
    if (engine_) engine_->SetCancel(false);
}

void TMDIChild::Cancel() {
    cancelled_ = true;
    if (engine_) engine_->SetCancel(true);
    Button1->setEnabled(false);
}

void TMDIChild::ShowCommentPanel(bool on) { Panel4->setVisible(on); }

bool TMDIChild::OpenArchive() {
    if (archivePath_.isEmpty()) return false;
    StatusLine->setText(QStringLiteral("Searching zip file..."));
    StatusLine->repaint();
    busy_ = true;
    SetWaitCursor(true);
    // platform::FileExists also sees archives on diskette drives ("A:\\SET.ZIP").
    // Set first: a large catalogue is read on every core too.
    if (engine_) engine_->SetThreads(Settings().Threads);
    if (mustExist_ || platform::FileExists(archivePath_.toStdString())) {
        if (!engine_ || (!engine_->Open(archivePath_.toStdString()) && !OfferRebuild())) {
            setEnabled(true);
            ErrorBox(QStringLiteral("Invalid Zip file !\r\n\r\nIf this disk is part of a backup set,\r\n"
                                    "please insert last disk of backup set."));
            busy_ = false;
            SetWaitCursor(false);
            return false;
        }
    }
    // A self-extracting program can only be turned back into an archive, an archive only into a program.
    const bool selfExtracting = SelfExtracting();
    for (QAction* a : CommandActions(QStringLiteral("MakeEXEfile1Click"))) a->setEnabled(!selfExtracting);
    for (QAction* a : CommandActions(QStringLiteral("MakeZipfromEXE1Click"))) a->setEnabled(selfExtracting);
    ReadTree();
    busy_ = false;
    SetWaitCursor(false);
    if (filterPending_) FilterChange(FilterEdit->text());
    ShowEntryInfo();
    if (engine_) engine_->SetOverwriteMode(Settings().Extract_Overwrite);
    update();
    StatusLine->setText(QString::fromLatin1(kIdleStatus));
    return true;
}

void TMDIChild::ReadTree() {
    StatusLine->setText(QStringLiteral("Reading zip file..."));
    // The tree signals a current item for every change while it is rebuilt; the
    // panels wait for the finished tree.
    treeChanging_ = true;
    CtrlZipFile->Clear();
    readingNames_ = true;
    CtrlZipFile->ReadFileNames();
    readingNames_ = false;
    QueltGauge1->SetProgress(0);
    CtrlZipFile->FullExpand();
    IndexEntryItems();
    // The details view is filled when it is shown.
    detailsStale_ = true;
    if (ArchiveView() == kDetailsView) LoadDetails();
    treeChanging_ = false;
}

// Our addition: an archive whose end record is lost (a download or a copy cut
// short) still has its entries' local headers, from which it can be rebuilt.
bool TMDIChild::OfferRebuild() {
    ArchiveEngine* zip = engine_;
    if (!zip) return false;
    const std::string path = archivePath_.toStdString();
    HFILE probe = _lopen(path, OF_READ);
    if (probe == HFILE_ERROR) return false;
    const bool damaged =
        engine::TZipFile::FindEndRecord(probe) < 0 && engine::TZipFile::FindFirstLocalHeader(probe) >= 0;
    _lclose(probe);
    if (!damaged) return false;
    if (!AskYesNo(QStringLiteral("The end of this zip file is missing.\r\n\r\n"
                                 "Rebuild it using local header information ?")))
        return false;
    return zip->CheckLibraries() && zip->RebuildFile(path);
}

std::optional<std::size_t> TMDIChild::SelectedEntry() const {
    const int selected = CtrlZipFile->SelectedItem();
    if (!engine_ || selected < 1 || CtrlZipFile->HasItems(selected)) return std::nullopt;
    const int index = CtrlZipFile->ItemData(selected);
    if (index < 0 || index >= engine_->Count()) return std::nullopt;
    return static_cast<std::size_t>(index);
}

void TMDIChild::ShowEntryInfo() {
    if (RefuseIfBusy()) return;
    const int selected = CtrlZipFile->SelectedItem();
    if (selected < 1) return;
    for (QLabel* v : values_) v->clear();
    if (isVisible()) Memo1->clear();
    if (CtrlZipFile->HasItems(selected) || !engine_) return;
    const int index = CtrlZipFile->ItemData(selected);
    if (index < 0 || index >= engine_->Count()) return;
    const EntryInfo entry = engine_->Entry(index);
    const EntryInfoTexts t = FormatEntryInfo(entry);
    const QString texts[7] = {t.size, t.packedSize, t.date, t.time, t.method, t.ratio, t.attributes};
    for (int i = 0; i < 7; ++i) values_[i]->setText(texts[i]);
    if (!entry.comment.empty()) Memo1->setPlainText(QString::fromStdString(entry.comment));
}

QStringList TMDIChild::InfoPanelTexts() const {
    QStringList texts;
    for (const QLabel* v : values_) texts << v->text();
    return texts;
}

QString TMDIChild::StatusText() const { return StatusLine->text(); }

void TMDIChild::CtrlZipFileProgress(quint16 percent) {
    QueltGauge1->SetProgress(percent);
    if (work_) {
        work_->Step(percent);
        ShowWork();
    }
    if (!readingNames_) YieldMessages();
}

void TMDIChild::CtrlZipFileOverAllProgress(quint16 percent) {
    // A command over entries has its gauge follow their bytes, not the engine's count of each call.
    if (!work_) QueltGauge2->SetProgress(percent);
    YieldMessages();
}

void TMDIChild::TrackEntries(const std::vector<std::size_t>& entries, const QString& verb) {
    work_ = std::make_unique<CommandProgress>();
    workVerb_ = verb;
    if (engine_)
        for (std::size_t index : entries)
            work_->Plan(static_cast<int>(index), engine_->Entry(static_cast<int>(index)).size);
    QueltGauge2->SetProgress(0);
    ShowWork();
}

void TMDIChild::ShowWork() {
    QueltGauge2->SetProgress(work_->OverallPercent());
    if (!work_->NeedsShowing()) return;
    ProgressLine->setText(work_->Line());
    ProgressLine->show();
}

QString TMDIChild::ProgressText() const { return ProgressLine->isHidden() ? QString() : ProgressLine->text(); }

void TMDIChild::CtrlZipFileStatusMessage(const QString& text) {
    StatusLine->setText(text);
    StatusLine->repaint();
    YieldMessages();
}

void TMDIChild::SpeedSearchChange(const QString& text) {
    if (RefuseIfBusy()) return;
    if (!text.isEmpty()) CtrlZipFile->LocateItem(text, true);
}

void TMDIChild::SpeedSearchEnter() {
    if (RefuseIfBusy()) return;
    CtrlZipFile->LocateItem(SpeedSearch->text(), true);
}

void TMDIChild::FindNext() { CtrlZipFile->LocateItem(SpeedSearch->text(), false); }

// Header1's first section spans the archive pane and the splitter's handle,
// so its border sits where the directory tree begins.
void TMDIChild::ApplyPanelsToHeader() {
    syncingHeader_ = true;
    Header1->resizeSection(0, CtrlZipFilePanel->width() + TreeSplitter->handleWidth());
    syncingHeader_ = false;
}

// The user dragged the header's border: the trees follow it.
void TMDIChild::ApplyHeaderToPanels() {
    const int total = TreeSplitter->width() - TreeSplitter->handleWidth();
    const int archive = std::clamp(Header1->sectionSize(0) - TreeSplitter->handleWidth(), kSmallestPaneWidth,
                                   std::max(kSmallestPaneWidth, total - kSmallestPaneWidth));
    TreeSplitter->setSizes({archive, std::max(0, total - archive)});
    ApplyPanelsToHeader();
}

void TMDIChild::SetArchiveShare(double share) {
    share = std::clamp(share, 0.05, 0.95);
    // Sizes in a large unit: the splitter keeps their proportion whatever its width.
    constexpr int kWhole = 100000;
    const int archive = static_cast<int>(share * kWhole);
    TreeSplitter->setSizes({archive, kWhole - archive});
}

double TMDIChild::ArchiveShare() const {
    const QList<int> sizes = TreeSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    return total > 0 ? static_cast<double>(sizes.value(0)) / total : kDefaultArchiveShare;
}

void TMDIChild::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!geometryApplied_) {
        geometryApplied_ = true;
        const TarvoSettings& s = Settings();
        QWidget* frame = parentWidget() ? parentWidget() : this;
        frame->resize(s.MdiWidth, s.MdiHeight);
        if (s.MdiState) frame->showMaximized();
        Header1->resizeSection(1, s.Section1);
        // The share the archive had when a window was last closed; before any
        // was, the first header section's width within the saved window width.
        SetArchiveShare(s.ArchiveShare > 0 ? s.ArchiveShare / 1000.0
                                           : static_cast<double>(s.Section0) / std::max<int>(1, s.MdiWidth));
    }
    ApplyPanelsToHeader();
}

void TMDIChild::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!Settings().DefAddDir.empty() && Ctrldirs->SelectedItem() == 0)
        Ctrldirs->OpenPath(QString::fromStdString(Settings().DefAddDir));
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CtrlZipFilePanel && event->type() == QEvent::Resize) {
        ApplyPanelsToHeader();
    } else if (watched == Panel5 && event->type() == QEvent::Resize) {
        CtrlPanel->adjustSize();
        CtrlPanel->move(std::max(0, (Panel5->width() - CtrlPanel->width()) / 2), 0);
    } else if (watched == SpeedSearch && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SpeedSearchEnter();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (watched == CtrlZipDetails->viewport()) {
                const QModelIndex under = CtrlZipDetails->indexAt(mouse->position().toPoint());
                if (under.isValid()) CtrlZipDetails->setCurrentIndex(under);
                popupMenu1_->popup(mouse->globalPosition().toPoint());
                return true;
            }
            TQueltOutline* tree = watched == CtrlZipFile->viewport() ? static_cast<TQueltOutline*>(CtrlZipFile)
                                  : watched == Ctrldirs->viewport()  ? static_cast<TQueltOutline*>(Ctrldirs)
                                                                     : nullptr;
            if (tree) {
                if (QTreeWidgetItem* item = tree->itemAt(mouse->position().toPoint())) tree->setCurrentItem(item);
                (tree == CtrlZipFile ? popupMenu1_ : popupMenu3_)->popup(mouse->globalPosition().toPoint());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMDIChild::SaveGeometryToSettings() {
    QWidget* frame = parentWidget() ? parentWidget() : this;
    if (frame->isMinimized()) return;
    TarvoSettings& s = Settings();
    s.MdiWidth = static_cast<int16_t>(frame->width());
    s.MdiHeight = static_cast<int16_t>(frame->height());
    s.Section0 = static_cast<int16_t>(Header1->sectionSize(0));
    s.Section1 = static_cast<int16_t>(Header1->sectionSize(1));
    s.ArchiveShare = static_cast<int16_t>(std::lround(ArchiveShare() * 1000));
    s.MdiState = frame->isMaximized();
}

bool TMDIChild::FormCloseQuery() {
    if (!busy_) return true;
    if (!AskYesNo(QStringLiteral("This form seem busy, close anyway ?"), windowTitle())) return false;
    Cancel();
    closePending_ = true;
    return false;  // closes once the running command has returned
}

void TMDIChild::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    SaveGeometryToSettings();
    event->accept();
}

void TMDIChild::BeginCommand(bool cancellable) {
    if (engine_) engine_->ForgetOverwriteAnswer();
    commandTime_.start();
    SetWaitCursor(true);
    repaint();
    busy_ = true;
    if (cancellable) ShowCancel(true);
}

void TMDIChild::RunCommand(void (TMDIChild::*handler)()) {
    const bool idle = !busy_;
    try {
        (this->*handler)();
    } catch (const std::exception& failure) {
        // Only a command that this call began is ended here.
        if (idle && busy_) EndCommand();
        ErrorBox(QStringLiteral("The command stopped : %1").arg(QString::fromLocal8Bit(failure.what())));
    }
}

void TMDIChild::DropFromDirectoryTree() {
    if (dropSource_) CtrlZipFileDragDrop(dropSource_);
    dropSource_ = nullptr;
}

void TMDIChild::EndCommand() {
    // What a command over entries left when it was cancelled.
    const bool cut = cancelled_ || (engine_ && engine_->Cancelled());
    const QString left = work_ && cut ? work_->Summary(workVerb_) : QString();
    ShowCancel(false);
    StatusLine->setText(left.isEmpty() ? QString::fromLatin1(kIdleStatus) : left);
    QueltGauge1->SetProgress(0);
    if (work_) {
        work_.reset();
        QueltGauge2->SetProgress(0);
        ProgressLine->hide();
    }
    SetWaitCursor(false);
    busy_ = false;
    if (filterPending_) FilterChange(FilterEdit->text());
    emit CommandFinished();
    if (closePending_) {
        closePending_ = false;
        // The close the user confirmed while the command ran.
        QWidget* frame = parentWidget() ? parentWidget() : this;
        QTimer::singleShot(0, frame, &QWidget::close);
    }
}

bool TMDIChild::Reload() {
    if (engine_) engine_->Close();
    return OpenArchive();
}
