// The archive window's test, view and run commands: the internal test of every
// entry (also after a change when the TestAfter setting asks), the external
// tester, the internal editor with the write-back of an edited entry, the ANSI
// viewer, the associated program, and opening a disk file of the directory tree.
#include "TMDIChild.h"

#include "AssociatedProgram.h"
#include "DialogCentring.h"
#include "EditorText.h"
#include "EntryWorkFile.h"
#include "ExternalTest.h"
#include "MessageBoxes.h"
#include "RunProgram.h"
#include "TAnsiClrFrm.h"
#include "TDoneEditingFrm.h"
#include "TGetStringFrm.h"
#include "TViewerFrm.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TzipViewer.h"
#include "WriteBack.h"

#include "engine/fault_texts.h"
#include "engine/zip_file.h"
#include "platform/attributes.h"
#include "platform/diskette_provider.h"
#include "platform/msgbox.h"
#include "platform/wiped_password.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>

#include <optional>

namespace {

const char* const kUnpackError = "Error unpacking file !";
const char* const kIdleStatus = "Tarvo for Linux";
// The largest text the editor opens (the old edit control's 64 KiB is far too little today).
constexpr qint64 kEditorLimit = 8 << 20;

// The catalogue index of the selected file item; nothing for no selection or a directory.
std::optional<std::size_t> SelectedEntry(TMDIChild& window) {
    TzipViewer* tree = window.ZipTree();
    const int selected = tree->SelectedItem();
    if (selected < 1 || tree->HasItems(selected)) return std::nullopt;
    const int32_t index = tree->ItemData(selected);
    if (index < 0) return std::nullopt;
    return static_cast<std::size_t>(index);
}

bool IsVolumeLabel(ArchiveEngine& zip, std::size_t index) {
    return (zip.EntryAttributes(index) & platform::FA_VOLUME) != 0;
}

// Programs are not run out of an archive; they go to their associated program like any file.
bool IsProgram(const QString& name) {
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".com"), Qt::CaseInsensitive);
}

struct ViewTarget {
    ArchiveEngine& zip;
    std::size_t index;
};

// The start of the commands on one entry: the selected file entry (volume labels
// only when asked for) of the real engine, and the command begun; nothing when
// there is none or the window is busy.
std::optional<ViewTarget> BeginEntryCommand(TMDIChild& window, bool volumeLabels) {
    if (window.RefuseIfBusy()) return std::nullopt;
    ArchiveEngine* zip = window.Engine();
    const std::optional<std::size_t> entry = SelectedEntry(window);
    if (!zip || !entry || (!volumeLabels && IsVolumeLabel(*zip, *entry))) return std::nullopt;
    window.BeginCommand(false);
    return ViewTarget{*zip, *entry};
}

// Ends the command, then reports why it stopped.
void FailCommand(TMDIChild& window, const QString& message) {
    window.EndCommand();
    ErrorBox(message);
}

// Extracts the working copy; the status line and gauge return to idle afterwards.
// When it does not come out the command ends with "Error unpacking file !".
bool ExtractWorkFile(TMDIChild& window, EntryWorkFile& work, std::string& password) {
    const bool ok = work.Extract(password);
    window.CtrlZipFileStatusMessage(QString::fromLatin1(kIdleStatus));
    window.CtrlZipFileProgress(0);
    if (!ok) FailCommand(window, QString::fromLatin1(kUnpackError));
    return ok;
}

// Hands the working copy to `program` and keeps it until the user says that
// program is done with it (or the window is closing). False when the program
// did not open it: it could not be started, or it ended reporting a failure,
// as the desktop's opener does when it finds no program for the file or the
// one it found did not start.
bool OpenWithProgram(TMDIChild& window, const QString& program, const EntryWorkFile& work, bool writesBack) {
    int status = -1;
    if (!RunProgram(AssociatedCommand(program, work.Path()), false, true, &status) || status != 0) return false;
    WaitUntilDoneEditing(&window, work.Name(), writesBack, [&window] { return window.Cancelled(); });
    return true;
}

QString NotOpenedText(const QString& name) { return QStringLiteral("The associated program did not open : ") + name; }

// The editor on the working copy's text. A changed text is written back over
// the copy in the form it was read in; a text the editor cannot show exactly
// (mixed line ends, characters it would change) is shown but not edited.
void EditWorkFile(TMDIChild& window, const EntryWorkFile& work, const QByteArray& bytes) {
    EditorText form = DecodeEditorText(bytes);
    TViewerFrm viewer(&window);
    viewer.SetEditorFont(QString::fromStdString(Settings().FontName), Settings().FontSize);
    viewer.SetText(form.text);
    const bool exact = EncodeEditorText(form, viewer.Memo()->toPlainText()) == bytes;
    QString caption = QStringLiteral("Viewer [%1]").arg(work.Name());
    if (!exact) {
        viewer.Memo()->setReadOnly(true);
        caption += QStringLiteral(" (read only)");
    }
    viewer.setWindowTitle(caption);
    viewer.exec();
    if (!viewer.Modified() || !exact) return;

    const QString text = viewer.Memo()->toPlainText();
    std::optional<QByteArray> edited = EncodeEditorText(form, text);
    if (!edited) {
        if (!AskYesNo(QStringLiteral("The text holds characters that code page 437 cannot store.\r\n"
                                     "Save it as UTF-8 ?")))
            return;
        form.encoding = TextEncoding::Utf8;
        edited = EncodeEditorText(form, text);
    }
    if (!edited || *edited == bytes) return;
    QSaveFile file(work.Path());
    if (!file.open(QIODevice::WriteOnly) || file.write(*edited) != edited->size() || !file.commit())
        ErrorBox(QStringLiteral("Unable to write the edited file :\r\n%1").arg(work.Path()));
}

}  // namespace

void TMDIChild::Testarchive1Click() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = engine_;
    if (!zip) return;
    BeginCommand(true);
    platform::WipedPassword password;
    CtrlZipFileStatusMessage(QStringLiteral("Building list ..."));
    engine::ExtractWorkList list;
    const auto count = static_cast<std::size_t>(zip->Count());
    list.reserve(count);
    // The password is asked once, while the list is built, before testing starts.
    for (std::size_t i = 0; i < count && !Cancelled(); ++i) {
        if (zip->EntryEncrypted(i) && password.text.empty())
            zip->AskPassword(password.text, engine::kPasswordLength);
        list.push_back({std::string(), i, std::string()});
    }
    std::vector<std::size_t> entries(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) entries[k] = list[k].Index;
    TrackEntries(entries, QStringLiteral("tested"));
    const bool ok = zip->ExtractList(nullptr, list, password.text, engine::kPasswordLength, true);
    // The entries on a diskette that never came were not tested: no verdict on them.
    if (const auto disk = zip->DiskNotGiven())
        NoticeBox(QString::fromStdString(engine::DiskNotGivenText(*disk)));
    // A cancelled test has no verdict either: the status line says how far it came.
    else if (!Cancelled() && !zip->Cancelled())
        NoticeBox(ok ? QStringLiteral("Zip file verified !") : QStringLiteral("Zip file has errors !"));
    EndCommand();
}

void TMDIChild::OfferTest() {
    switch (Settings().TestAfter) {
        case 1:
            if (AskYesNo(QStringLiteral("Test archive ?"))) Testarchive1Click();
            break;
        case 2: Testarchive1Click(); break;
        default: break;
    }
}

// The window stays free while the tester runs; its output is shown when it ends.
void TMDIChild::PkUnzipTest1Click() {
    if (RefuseIfBusy()) return;
    const std::optional<QString> options =
        GetString(this, QStringLiteral("Additional command line options :"), QString());
    if (!options) return;
    const QStringList command =
        ExternalTestCommand(QString::fromStdString(Settings().ExternalTester), *options, ArchivePath());
    if (!StartExternalTest(command, ArchivePath(), window())) ErrorBox(QStringLiteral("Error running PKUNZIP.EXE !"));
}

void TMDIChild::Internal1Click() {
    const std::optional<ViewTarget> target = BeginEntryCommand(*this, false);
    if (!target) return;
    platform::WipedPassword password;
    EntryWorkFile work(target->zip, target->index);
    if (!ExtractWorkFile(*this, work, password.text)) return;

    if (IsProgram(work.Name())) {
        const QString program = AssociatedProgram(work.Name());
        if (program.isEmpty()) return FailCommand(*this, QStringLiteral("No association for : ") + work.Name());
        if (!OpenWithProgram(*this, program, work, false)) return FailCommand(*this, NotOpenedText(work.Name()));
        EndCommand();
        return;
    }

    QFile file(work.Path());
    if (!file.open(QIODevice::ReadOnly)) return FailCommand(*this, QString::fromLatin1(kUnpackError));
    if (file.size() > kEditorLimit) {
        file.close();
        SetWaitCursor(false);
        ErrorBox(QStringLiteral("File is too big for internal viewer !"));
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        EditWorkFile(*this, work, bytes);
    }
    const bool changed = work.Changed();
    const WriteBackResult result =
        changed ? WriteBack(target->zip, target->index, work.Path().toStdString(), password.text)
                : WriteBackResult::Declined;
    if (result == WriteBackResult::Failed || result == WriteBackResult::Spanned)
        ErrorBox(QStringLiteral("Error updating zip file !"));
    EndCommand();
    if (changed) ShowEntryInfo();
}

void TMDIChild::ANSIgraphicviewer1Click() {
    const std::optional<ViewTarget> target = BeginEntryCommand(*this, true);  // volume labels are not excluded here
    if (!target) return;
    platform::WipedPassword password;
    EntryWorkFile work(target->zip, target->index);
    if (!ExtractWorkFile(*this, work, password.text)) return;
    SetWaitCursor(false);
    TAnsiClrFrm viewer(this);
    viewer.DataHandle.clear();
    viewer.FileName = work.Path();
    viewer.Started = false;
    CenterOnParent(&viewer, this);
    viewer.exec();
    EndCommand();
}

void TMDIChild::Associatedprogram1Click() {
    const std::optional<ViewTarget> target = BeginEntryCommand(*this, false);
    if (!target) return;
    platform::WipedPassword password;
    EntryWorkFile work(target->zip, target->index);
    const QString program = AssociatedProgram(work.Name());
    if (program.isEmpty()) return FailCommand(*this, QStringLiteral("No association for : ") + work.Name());
    if (!ExtractWorkFile(*this, work, password.text)) return;
    // What a program that did not open the file may have left in it is not the user's work.
    if (!OpenWithProgram(*this, program, work, true)) return FailCommand(*this, NotOpenedText(work.Name()));
    const bool changed = work.Changed();
    if (changed) WriteBack(target->zip, target->index, work.Path().toStdString(), password.text);
    EndCommand();
    if (changed) ShowEntryInfo();
}

// No busy check: it touches nothing of the archive.
void TMDIChild::CtrldirsDblClick() {
    TdirOutline* tree = DirTree();
    const int selected = tree->SelectedItem();
    if (selected < 1 || tree->HasItems(selected)) return;
    const QString file = tree->GetItemFullPath(selected);
    // Outside programs cannot read a file inside a diskette image; an archive
    // there is this program's to open.
    if (platform::OnDisketteDrive(file.toStdString())) {
        if (file.endsWith(QLatin1String(".ZIP"), Qt::CaseInsensitive)) emit ArchiveOpenAsked(file);
        return;
    }
    if (!QFileInfo(file).isFile()) return;
    const QString program = AssociatedProgram(file);
    RunProgram(program.isEmpty() ? QStringList{file} : AssociatedCommand(program, file), false, false);
}
