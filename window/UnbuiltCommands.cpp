#include "UnbuiltCommands.h"

#include "TMDIChild.h"
#include "WindowSeams.h"

const QSet<QString>& UnbuiltCommands() {
    static const QSet<QString> names{
        // test, view and run
        QStringLiteral("PkUnzipTest1Click"),
        QStringLiteral("Internal1Click"),
        QStringLiteral("ANSIgraphicviewer1Click"),
        QStringLiteral("Associatedprogram1Click"),
        QStringLiteral("CtrldirsDblClick"),
        // comments
        QStringLiteral("EditZipComment1Click"),
        QStringLiteral("EditFileComment1Click"),
        // archive tools
        QStringLiteral("Recompress1Click"),
        QStringLiteral("SortZipFile1Click"),
        QStringLiteral("MakeEXEfile1Click"),
        QStringLiteral("MakeZipfromEXE1Click"),
        QStringLiteral("N14Click"),
        QStringLiteral("RebuildusinglocalheaderInformation1Click"),
        QStringLiteral("FilePropClick"),
    };
    return names;
}

// ---- test, view and run

void TMDIChild::PkUnzipTest1Click() {}
void TMDIChild::Internal1Click() {}
void TMDIChild::ANSIgraphicviewer1Click() {}
void TMDIChild::Associatedprogram1Click() {}
void TMDIChild::CtrldirsDblClick() {}

// ---- comments

void TMDIChild::EditZipComment1Click() {
    if (RefuseIfBusy()) return;
    if (WindowCommands().editZipComment) WindowCommands().editZipComment(*this);
}

void TMDIChild::EditFileComment1Click() {}

// ---- archive tools

void TMDIChild::Recompress1Click() {}
void TMDIChild::SortZipFile1Click() {}
void TMDIChild::MakeEXEfile1Click() {}
void TMDIChild::MakeZipfromEXE1Click() {}
void TMDIChild::N14Click() {}
void TMDIChild::RebuildusinglocalheaderInformation1Click() {}
void TMDIChild::FilePropClick() {}
