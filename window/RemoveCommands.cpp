// The archive window's remove commands: the selected file or directory branch,
// every entry whose title matches a mask, and every entry. Entries leave the
// catalogue first, the archive is compacted once, and the window reads it again.
#include "TMDIChild.h"

#include "MessageBoxes.h"
#include "TGetStringFrm.h"
#include "TzipViewer.h"

#include "engine/zip_file.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace {

const QChar kQuote = QLatin1Char('"');

bool RefuseSpannedRemoval(const ArchiveEngine* engine) {
    if (!engine || !engine->Spanned()) return false;
    ErrorBox(QStringLiteral("Cannot update Spanned file !"));
    return true;
}

int Percent(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0 : static_cast<int>(part * 100 / whole);
}

// Our addition: how many entries the masks would take, asked once before any goes.
QString RemoveByMaskQuestion(std::size_t count) {
    const QString number = QLocale().toString(static_cast<qulonglong>(count));
    return QStringLiteral("Permanently remove ") + number +
           (count == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries")) + QStringLiteral(" from zip file ?");
}

}  // namespace

// Entries are found by the catalogue indices the items carry: two names that
// differ only in case are two entries, and only the branch's own go.
void TMDIChild::CollectBranch(int item, std::vector<int>& indices) const {
    for (int child = CtrlZipFile->GetFirstChild(item); child > 0; child = CtrlZipFile->GetNextChild(child)) {
        if (CtrlZipFile->HasItems(child))
            CollectBranch(child, indices);
        else
            indices.push_back(CtrlZipFile->ItemData(child));
    }
}

void TMDIChild::Remove1Click() {
    if (RefuseIfBusy() || RefuseSpannedRemoval(engine_)) return;
    const int selected = CtrlZipFile->SelectedItem();
    ArchiveEngine* zip = engine_;
    if (selected < 1 || !zip) return;
    BeginCommand(false);
    if (CtrlZipFile->HasItems(selected)) {
        const QString question = QStringLiteral("Permanently remove directory ") + kQuote +
                                 CtrlZipFile->GetItemFullPath(selected) + kQuote + QStringLiteral(" from zip file ?");
        if (AskYesNo(question)) {
            std::vector<int> indices;
            CollectBranch(selected, indices);
            zip->DeleteEntries(std::vector<std::size_t>(indices.begin(), indices.end()));
            treeChanging_ = true;
            CtrlZipFile->Delete(selected);
            treeChanging_ = false;
            zip->Compact();
            Reload();
        }
    } else {
        const auto index = static_cast<std::size_t>(CtrlZipFile->ItemData(selected));
        const QString question = QStringLiteral("Permanently remove ") + kQuote +
                                 QString::fromStdString(zip->EntryTitle(index)) + kQuote +
                                 QStringLiteral(" from zip file ?");
        if (AskYesNo(question)) {
            zip->RemoveEntry(index);
            treeChanging_ = true;
            QTreeWidgetItem* item = CtrlZipFile->ItemAt(selected);
            QTreeWidgetItem* parent = item->parent();
            delete item;
            if (parent && parent->childCount() == 0) delete parent;
            treeChanging_ = false;
            Reload();
        }
    }
    EndCommand();
}

void TMDIChild::Bywildcard1Click() {
    if (RefuseIfBusy() || RefuseSpannedRemoval(engine_)) return;
    ArchiveEngine* zip = engine_;
    if (!zip) return;
    const std::optional<QString> masks = GetString(this, QStringLiteral("Select mask : (*.TXT;*.ME;...)"), QString());
    if (!masks) return;
    BeginCommand(false);
    // Every mask is looked for first; an entry two masks match counts once.
    const auto count = static_cast<std::size_t>(zip->Count());
    std::vector<bool> matched(count, false);
    for (const std::string& mask : engine::SplitMasks(masks->toStdString())) {
        CtrlZipFileStatusMessage(QStringLiteral("Searching file... (") + QString::fromStdString(mask) +
                                 QLatin1Char(')'));
        for (std::size_t i = 0; i < count; ++i) {
            if (!matched[i] && engine::TZipFile::MatchesMask(zip->EntryTitle(i), mask)) matched[i] = true;
            CtrlZipFileProgress(static_cast<quint16>(Percent(i + 1, count)));
        }
    }
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < count; ++i)
        if (matched[i]) matches.push_back(i);
    if (matches.empty()) {
        ErrorBox(QStringLiteral("No files found !"));
    } else if (AskYesNo(RemoveByMaskQuestion(matches.size()))) {
        // Reported last to first; the entries leave the catalogue together.
        for (std::size_t j = matches.size(); j-- > 0;) {
            const std::string name = zip->EntryName(static_cast<int>(matches[j]));
            CtrlZipFileStatusMessage(QStringLiteral("Removing : ") + QString::fromStdString(name));
            CtrlZipFileProgress(static_cast<quint16>(Percent(matches.size() - j, matches.size())));
        }
        zip->DeleteEntries(matches);
        zip->Compact();
        treeChanging_ = true;
        CtrlZipFile->Clear();
        treeChanging_ = false;
        Reload();
    }
    EndCommand();
}

void TMDIChild::RemoveAll2Click() {
    if (RefuseIfBusy() || RefuseSpannedRemoval(engine_)) return;
    ArchiveEngine* zip = engine_;
    if (!zip || !AskYesNo(QStringLiteral("Remove All files from ZIP ?"))) return;
    BeginCommand(false);
    const auto n = static_cast<std::size_t>(zip->Count());
    // From the end: nothing has to move down while the catalogue empties.
    for (std::size_t k = 0; k < n; ++k) {
        zip->DeleteEntry(n - 1 - k);
        CtrlZipFileProgress(static_cast<quint16>(Percent(k, n)));
    }
    zip->Compact();
    treeChanging_ = true;
    CtrlZipFile->Clear();
    treeChanging_ = false;
    Reload();
    EndCommand();
}
