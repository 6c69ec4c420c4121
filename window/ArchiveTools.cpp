// The archive window's tools on the whole archive and on one entry's
// attributes: recompress, sort, rebuild from the local headers, send by mail
// and the entry's properties.
#include "TMDIChild.h"

#include "MessageBoxes.h"
#include "RunProgram.h"
#include "TFilePropFrm.h"
#include "TQueltGauge.h"
#include "TRecompressFrm.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"

#include "engine/zip_file.h"
#include "platform/msgbox.h"
#include "platform/wiped_password.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

// xdg-email's status when no mail program could be found.
constexpr int kMailToolMissing = 3;

}  // namespace

ArchiveEngine* TMDIChild::RewritableEngine() {
    ArchiveEngine* zip = engine_;
    if (zip && zip->Spanned()) {
        ErrorBox(QStringLiteral("Cannot update Spanned file !"));
        return nullptr;
    }
    return zip;
}

void TMDIChild::Recompress1Click() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = RewritableEngine();
    if (!zip) return;
    busy_ = true;
    TRecompressFrm dialog(this);
    dialog.SetLevel(Settings().Compression);
    const bool go = dialog.exec() == QDialog::Accepted;
    busy_ = false;
    if (!go) return;
    const platform::WipedPassword oldPassword(dialog.Edit1->text().toStdString());
    const platform::WipedPassword newPassword(dialog.Edit2->text().toStdString());
    const int level = dialog.Level();

    BeginCommand(true);
    const int before = zip->AverageRatio();
    zip->Recompress(oldPassword.text, newPassword.text, level);
    const int after = zip->AverageRatio();
    EndCommand();
    Reload();
    MessageBox(nullptr,
               QStringLiteral("Old overall ratio :  %1%\r\nNew overall ratio : %2%").arg(before).arg(after).toStdString(),
               "Compression ratios", MB_OK | MB_ICONINFORMATION);
    OfferTest();
}

void TMDIChild::SortZipFile1Click() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = RewritableEngine();
    if (!zip) return;
    BeginCommand(false);
    zip->Flush();  // pending changes are written first
    const bool sorted = zip->Sort();
    EndCommand();
    if (sorted) Reload();
}

void TMDIChild::RebuildusinglocalheaderInformation1Click() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = RewritableEngine();
    if (!zip) return;
    BeginCommand(false);
    const bool rebuilt = zip->Rebuild();
    EndCommand();
    // The rebuilt catalogue stays in the engine: the tree is filled from it
    // without opening the archive again.
    if (!rebuilt) return;
    ReadTree();
    ShowEntryInfo();
    StatusLine->setText(QStringLiteral("Tarvo for Linux"));
}

void TMDIChild::N14Click() {
    if (RefuseIfBusy()) return;
    // What goes out is the archive as the window shows it, pending changes written.
    if (engine_) engine_->Flush();
    BeginCommand(false);
    int status = -1;
    const bool started = RunProgram(
        {QStringLiteral("xdg-email"), QStringLiteral("--attach"), QFileInfo(archivePath_).absoluteFilePath()}, false,
        true, &status);
    EndCommand();
    if (!started || status == kMailToolMissing)
        StopBox(QStringLiteral("MAPI not installed on this system !"));
    else if (status != 0)
        StopBox(QStringLiteral("Unable to send message !"));
}

void TMDIChild::FilePropClick() {
    if (RefuseIfBusy()) return;
    ArchiveEngine* zip = engine_;
    const std::optional<std::size_t> entry = SelectedEntry();
    if (!zip || !entry) return;
    const std::size_t i = *entry;

    TFilePropFrm dialog(this);
    const std::uint16_t before = zip->EntryAttributes(i);
    dialog.SetAttr(before);
    dialog.SetMode(zip->EntryMode(i));
    if (dialog.exec() == QDialog::Accepted) {
        const std::uint16_t after = ChosenAttributes(before, dialog.Attr);
        if (after != before) zip->SetEntryAttributes(i, after);
        // After the attributes, which may have moved the write bits: the
        // permissions end as the dialog showed them.
        if (dialog.PermissionsChangeable()) zip->SetEntryPermissions(i, dialog.Permissions);
    }
    zip->Flush();
    ShowEntryInfo();
}
