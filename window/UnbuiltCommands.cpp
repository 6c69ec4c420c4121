#include "UnbuiltCommands.h"

#include "TMDIChild.h"

const QSet<QString>& UnbuiltCommands() {
    static const QSet<QString> names{
        // test, view and run
        QStringLiteral("PkUnzipTest1Click"),
        QStringLiteral("Internal1Click"),
        QStringLiteral("ANSIgraphicviewer1Click"),
        QStringLiteral("Associatedprogram1Click"),
        QStringLiteral("CtrldirsDblClick"),
    };
    return names;
}

// ---- test, view and run

void TMDIChild::PkUnzipTest1Click() {}
void TMDIChild::Internal1Click() {}
void TMDIChild::ANSIgraphicviewer1Click() {}
void TMDIChild::Associatedprogram1Click() {}
void TMDIChild::CtrldirsDblClick() {}
