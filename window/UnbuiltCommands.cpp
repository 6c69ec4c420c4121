#include "UnbuiltCommands.h"

#include "TMDIChild.h"
#include "WindowSeams.h"

const QSet<QString>& UnbuiltCommands() {
    static const QSet<QString> names{
        // extract
        QStringLiteral("Extract2Click"),
        QStringLiteral("ExtractAll1Click"),
        // add
        QStringLiteral("Add3Click"),
        // remove and directories
        QStringLiteral("Remove1Click"),
        QStringLiteral("Bywildcard1Click"),
        QStringLiteral("RemoveAll2Click"),
        QStringLiteral("MakeDirectory1Click"),
        QStringLiteral("RemoveDirectory1Click"),
        // test, view and run
        QStringLiteral("PkUnzipTest1Click"),
        QStringLiteral("Internal1Click"),
        QStringLiteral("ANSIgraphicviewer1Click"),
        QStringLiteral("Associatedprogram1Click"),
        QStringLiteral("CtrldirsDblClick"),
    };
    return names;
}

// ---- extract

void TMDIChild::Extract2Click() {
    if (RefuseIfBusy()) return;
    if (WindowCommands().extractSelection) WindowCommands().extractSelection(*this);
}

void TMDIChild::ExtractAll1Click() {}

// ---- add

void TMDIChild::Add3Click() {}

void TMDIChild::CtrlZipFileDragDrop(TdirOutline* source) {
    if (!source || RefuseIfBusy()) return;
    if (WindowCommands().addFromDirectoryTree) WindowCommands().addFromDirectoryTree(*this, *source);
}

void TMDIChild::DropFiles(const QStringList& files) {
    if (RefuseIfBusy()) return;
    if (WindowCommands().dropFiles) WindowCommands().dropFiles(*this, files);
}

// ---- remove and directories

void TMDIChild::Remove1Click() {}
void TMDIChild::Bywildcard1Click() {}
void TMDIChild::RemoveAll2Click() {}
void TMDIChild::MakeDirectory1Click() {}
void TMDIChild::RemoveDirectory1Click() {}

// ---- test, view and run

void TMDIChild::PkUnzipTest1Click() {}
void TMDIChild::Internal1Click() {}
void TMDIChild::ANSIgraphicviewer1Click() {}
void TMDIChild::Associatedprogram1Click() {}
void TMDIChild::CtrldirsDblClick() {}
