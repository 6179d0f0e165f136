#pragma once
// A barrier for showing that something did not happen: returns once every
// event posted before it (a queued call, a deferred box) has been handled,
// since a queued call of its own runs after them. No fixed wait.

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <memory>

namespace dv::test {

inline bool PostedEventsHandled(int timeoutMs = 10000)
{
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([reached] { return *reached; }, timeoutMs);
}

} // namespace dv::test
