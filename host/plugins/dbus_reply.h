#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

// The reply of an asynchronous D-Bus call, once it has come. Awaited through a watcher: QCoro's own
// awaiter of a pending call lives in a library of its own, which would then load at every start.
inline QCoro::Task<QDBusMessage> dbusReply(QDBusPendingCall call)
{
    if (!call.isFinished()) {
        QDBusPendingCallWatcher watcher(call);
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    co_return call.reply();
}
