#include "YieldMessages.h"

#include "TarvoSettings.h"

#include "platform/prompts.h"

#include <QCoreApplication>
#include <QEventLoop>

void YieldMessages() {
    // Low handles a little, Medium more, High everything pending and then some.
    switch (Settings().MultiTask) {
        case 1:
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            break;
        case 2:
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            break;
        case 3:
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            break;
        default:
            break;
    }
}

void InstallQtYield() { platform::SetYieldHook(YieldMessages); }
