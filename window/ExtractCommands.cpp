// The archive window's extract commands: the selected file or directory
// ("File/Dir", also a drop of an archive-tree drag on the directory tree) and
// every entry ("All"), into the directory tree's current directory.
#include "TMDIChild.h"

#include "MessageBoxes.h"
#include "RunProgram.h"
#include "TGetStringFrm.h"
#include "TarvoSettings.h"
#include "TdirOutline.h"
#include "TzipViewer.h"

#include "engine/zip_file.h"
#include "platform/wiped_password.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <optional>

namespace {

const QChar kQuote = QLatin1Char('"');
const QString kExtracted = QStringLiteral("extracted");

// The extract masks; an empty text asks again, nothing means Cancel.
std::optional<QString> AskExtractMasks(QWidget* parent) {
    TGetStringFrm dialog(parent);
    dialog.Label1->setText(QStringLiteral("Select extract mask : (*.TXT;*.ME;...)"));
    for (;;) {
        // The field is filled afresh on each round, so clearing it and accepting brings back "*.*"
        // instead of leaving without a mask.
        dialog.Edit1->setText(QStringLiteral("*.*"));
        dialog.Edit1->selectAll();
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QString masks = dialog.Edit1->text();
        if (!masks.isEmpty()) return masks;
    }
}

}  // namespace

// CollectBranch gives the catalogue indices of the files under the item at every depth; an item
// without children gives none, so callers handle a plain file themselves. The extract commands use
// the result for TrackEntries; the extraction itself gets the masks through ExtractMatching.
std::vector<std::size_t> TMDIChild::EntriesBelow(int item, const QString& masks) const {
    std::vector<int> branch;
    CollectBranch(item, branch);
    const std::vector<std::string> maskList = engine::SplitMasks(masks.toStdString());
    std::vector<std::size_t> entries;
    for (int index : branch) {
        const std::string title = engine_->EntryTitle(static_cast<std::size_t>(index));
        // any_of stops at the first mask that fits, so an entry that fits two masks is listed
        // once. An empty mask list selects nothing.
        if (std::any_of(maskList.begin(), maskList.end(),
                        [&](const std::string& mask) { return engine::TZipFile::MatchesMask(title, mask); }))
            entries.push_back(static_cast<std::size_t>(index));
    }
    return entries;
}

// The first source with an answer wins. ExtractTo1Click sets chosenTarget_ for the length of its
// own run, so a folder picked there overrides the selection in the directory tree for that one
// command.
QString TMDIChild::TargetDirectory() const {
    if (!chosenTarget_.isEmpty()) return chosenTarget_;
    const QString selected = Ctrldirs->SelectedDirectory();
    if (!selected.isEmpty()) return selected;
    // Nothing chosen in the tree: the configured directory, else the user's home.
    if (!Settings().DefAddDir.empty()) return QString::fromStdString(Settings().DefAddDir);
    return QDir::homePath();
}

// A selected directory goes through ExtractMatching with masks, a selected file through
// ExtractList with its catalogue index. The masks are asked for before BeginCommand, so Cancel can
// return at once; after it, each path runs on to EndCommand, even when the user answers No.
void TMDIChild::Extract2Click() {
    if (RefuseIfBusy()) return;
    const int selected = CtrlZipFile->SelectedItem();
    ArchiveEngine* zip = engine_;
    if (selected < 1 || !zip) return;
    const bool directory = CtrlZipFile->HasItems(selected);
    QString masks;
    if (directory) {
        const std::optional<QString> asked = AskExtractMasks(this);
        if (!asked) return;
        masks = *asked;
    }
    const QString target = TargetDirectory();
    BeginCommand(true);
    platform::WipedPassword password;
    bool extracted = false;
    if (directory) {
        const QString question = QStringLiteral("Extract files from : ") + kQuote + CtrlZipFile->ItemText(selected) +
                                 kQuote + QStringLiteral("\r\n\r\nTO : ") + kQuote + target + kQuote;
        if (AskYesNo(question)) {
            TrackEntries(EntriesBelow(selected, masks), kExtracted);
            const bool ok = zip->ExtractMatching(nullptr, target.toStdString(),
                                                 CtrlZipFile->GetItemFullPath(selected).toStdString(),
                                                 masks.toStdString(), CtrlZipFile->ItemLevel(selected), password.text,
                                                 engine::kPasswordPromptLength);
            // A cancel may be noted by the window or by the engine, so both are asked before a
            // false result counts as an error.
            if (!ok && !Cancelled() && !zip->Cancelled()) ErrorBox(QStringLiteral("Error unpacking file !"));
            extracted = ok && !Cancelled() && !zip->Cancelled();
        }
    } else {
        const auto index = static_cast<std::size_t>(CtrlZipFile->ItemData(selected));
        const QString name = QString::fromStdString(zip->EntryTitle(index));
        const QString question = QStringLiteral("Extract : ") + kQuote + name + kQuote + QStringLiteral("\r\n\r\nTO : ") +
                                 kQuote + target + kQuote;
        if (AskYesNo(question)) {
            TrackEntries({index}, kExtracted);
            const engine::ExtractWorkList list{{target.toStdString(), index, std::string()}};
            if (zip->ExtractList(nullptr, list, password.text, engine::kPasswordPromptLength, false))
                Ctrldirs->RefreshSelectedDirectory();  // also when a file of the target is selected
            else if (!Cancelled() && !zip->Cancelled())  // a cancel is no error: the status line says what it left
                ErrorBox(QStringLiteral("Error unpacking file !"));
        }
    }
    EndCommand();
    OfferToOpenFolder(target, extracted);
}

// Goes over the tree twice. The first pass gathers catalogue indices for TrackEntries; the second
// extracts one top-level item at a time, with one password buffer for the whole run. The questions
// that can return early stand before BeginCommand, so no return skips EndCommand.
void TMDIChild::ExtractAll1Click() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = engine_;
    if (!zip) return;
    const std::optional<QString> masks = AskExtractMasks(this);
    if (!masks) return;
    const QString target = TargetDirectory();
    if (!AskYesNo(QStringLiteral("Extract all files To : ") + kQuote + target + kQuote + QStringLiteral(" ?"))) return;
    BeginCommand(true);
    CtrlZipFileStatusMessage(QStringLiteral("Building extract list ..."));
    std::vector<std::size_t> entries;
    for (int k = 1; k <= CtrlZipFile->ItemCount(); ++k) {
        // Deeper items are passed over because EntriesBelow reaches them through their top-level
        // directory; taking them here as well would list them twice.
        if (CtrlZipFile->ItemLevel(k) != 1) continue;
        if (!CtrlZipFile->HasItems(k)) {
            entries.push_back(static_cast<std::size_t>(CtrlZipFile->ItemData(k)));
            continue;
        }
        const std::vector<std::size_t> below = EntriesBelow(k, *masks);
        entries.insert(entries.end(), below.begin(), below.end());
    }
    TrackEntries(entries, kExtracted);
    platform::WipedPassword password;
    // The masks choose among the entries of the top-level directories; the
    // files at the top level come out whatever the masks say.
    for (int k = 1; k <= CtrlZipFile->ItemCount(); ++k) {
        if (CtrlZipFile->ItemLevel(k) != 1) continue;
        if (CtrlZipFile->HasItems(k)) {
            const QString path = CtrlZipFile->GetItemFullPath(k);
            const bool ok = zip->ExtractMatching(nullptr, target.toStdString(), path.toStdString(),
                                                 masks->toStdString(), 1, password.text, engine::kPasswordLength);
            // The cancel is looked at before the result, so a cancelled directory ends the loop
            // without the question whether to continue.
            if (zip->Cancelled()) break;
            // A failed directory does not end the run by itself: Yes goes on with the next
            // top-level item, No leaves the rest alone.
            if (!ok && !AskYesNo(QStringLiteral("Error extracting ") + kQuote + path + kQuote +
                                 QStringLiteral(" !\r\n\r\nContinue extraction ?")))
                break;
        } else {
            const engine::ExtractWorkList list{
                {target.toStdString(), static_cast<std::size_t>(CtrlZipFile->ItemData(k)), std::string()}};
            zip->ExtractList(nullptr, list, password.text, engine::kPasswordLength, false);
            if (zip->Cancelled()) break;
        }
    }
    const bool extracted = !Cancelled() && !zip->Cancelled();
    EndCommand();
    OfferToOpenFolder(target, extracted);
}

// Runs the Extract all command with a folder from the dialog as its target. chosenTarget_ is
// cleared after the call whether the extraction ran or was given up at one of its questions; left
// set, it would steer later extractions to this folder too.
void TMDIChild::ExtractTo1Click() {
    if (RefuseIfBusy() || !engine_) return;
    QFileDialog dialog(this, QStringLiteral("Extract to"), TargetDirectory());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    chosenTarget_ = dialog.selectedFiles().first();
    ExtractAll1Click();
    chosenTarget_.clear();
}

// A negative setting turns the offer to open the folder off, 0 lets any timed command pass, and 30
// asks for at least 30000 ms. The seconds are widened to 64 bits before the multiplication, so a
// large setting cannot overflow int. isValid guards against a timer that is not running.
bool TMDIChild::LongCommand() const {
    const int seconds = Settings().OpenFolderAfter;
    return seconds >= 0 && commandTime_.isValid() && commandTime_.elapsed() >= qint64(seconds) * 1000;
}

// The conditions come before the question, so a short command or a folder that is not there ends
// silently.
void TMDIChild::OfferToOpenFolder(const QString& folder, bool extracted) {
    // Only what lies on this computer opens in its file manager.
    if (!extracted || !LongCommand() || !QFileInfo(folder).isDir()) return;
    if (!AskYesNo(QStringLiteral("The extraction has finished.\r\n\r\nOpen ") + kQuote + folder + kQuote +
                  QStringLiteral(" in the file manager ?")))
        return;
    if (!RunProgram({QStringLiteral("xdg-open"), folder}, false, false))
        ErrorBox(QStringLiteral("The file manager could not be started (xdg-open) !"));
}
