// Lets events run until a condition holds or the time is up; true when it held.
// (QTRY_* macros report to QTest's log, not to GoogleTest.)
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}
