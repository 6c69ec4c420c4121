// The archive window's conversions between an archive and a self-extracting
// program, made by the companion program tarvo-sfx; the window then shows the
// file it wrote.
#include "TMDIChild.h"

#include "MessageBoxes.h"
#include "RunProgram.h"
#include "SfxConverter.h"
#include "TSfxFrm.h"

#include "engine/zip_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool RunConverter(const QStringList& argv) {
    int status = -1;
    if (!RunProgram(argv, false, true, &status)) {
        StopBox(QStringLiteral("Error running tarvo-sfx !"));
        return false;
    }
    // The converter says why on its error output; a failed run never makes the
    // window take up whatever an earlier run left under the output name.
    if (status != 0) {
        StopBox(QStringLiteral("Error running tarvo-sfx !\r\n\r\nIt ended with exit status %1.").arg(status));
        return false;
    }
    return true;
}

}  // namespace

bool TMDIChild::SelfExtracting() const {
    return engine_ && engine_->IsSfx();
}

void TMDIChild::SwitchToConverted(const QString& output, const QString& question, const QString& missing) {
    if (!QFileInfo(output).isFile()) {
        StopBox(missing);
        return;
    }
    if (AskYesNo(question)) {
        if (engine_) engine_->Close();
        QFile::remove(archivePath_);
    }
    SetArchivePath(output);
    Reload();
}

void TMDIChild::MakeEXEfile1Click() {
    if (RefuseIfBusy()) return;
    if (!engine_ || engine_->Spanned() || SelfExtracting()) return;
    if (engine_) engine_->Flush();
    TSfxFrm dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const bool linuxProgram = dialog.LinuxProgram();
    BeginCommand(false);
    const bool ran = RunConverter(MakeProgramCommand(SfxConverterProgram(), archivePath_, dialog.Junior(), linuxProgram));
    EndCommand();
    if (ran)
        SwitchToConverted(ProgramOutputPath(archivePath_, linuxProgram),
                          QStringLiteral("Do you want to erase the original ZIP file ?"),
                          QStringLiteral("Output EXE file not found !"));
}

void TMDIChild::MakeZipfromEXE1Click() {
    if (RefuseIfBusy()) return;
    if (!engine_ || engine_->Spanned() || !SelfExtracting()) return;
    if (engine_) engine_->Flush();
    BeginCommand(false);
    const bool ran = RunConverter(MakeArchiveCommand(SfxConverterProgram(), archivePath_));
    EndCommand();
    if (ran)
        SwitchToConverted(ArchiveOutputPath(archivePath_), QStringLiteral("Do you want to erase the original EXE file ?"),
                          QStringLiteral("Output ZIP file not found !"));
}
