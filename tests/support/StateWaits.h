#pragma once

#include <QEventLoop>
#include <QTimer>

#include <limits>

namespace testsupport {

// The limit of a wait on the program's own state where only a hang is a fault (a decoder that has
// done its work, a program that has ended): a slow or busy machine takes what it takes, and a hang
// ends at the test function's time limit (QTEST_FUNCTION_TIMEOUT) with a stack trace.
constexpr int untilDone = std::numeric_limits<int>::max();

// Runs the event loop until a timer of `ms` fires. Timers fire in the order they fall due, so
// every timer of the program due sooner has fired by then, however late the loop got to run;
// a plain QTest::qWait can end before a starved loop has served them.
inline void waitPastTimers(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace testsupport
