#pragma once

#include "app/api/http_client.h"
#include "tests/support/virtual_clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <functional>

// Waiting for the local server while the virtual clock drives the app's timers. The server
// answers in real time, however fast virtual time runs, so a budget of virtual time is used up
// sooner on a busy machine; here time stands still while an answer travels and moves only from
// one timer to the next when none is on its way.
namespace ServerWaits {

// True while a request of the app is sent and its answer not yet read.
inline bool requestOnItsWay()
{
    const auto replies = HttpClient::networkAccessManager().findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    return std::any_of(replies.begin(), replies.end(), [](const QNetworkReply* reply) { return !reply->isFinished(); });
}

// Lets the local server answer, and moves clock from one timer to the next only while no request
// is on its way, until done holds. False when done did not hold within maxMs of the clock, or when
// nothing happened for the real-time ceiling of one wait (5 s).
inline bool runUntil(VirtualClock& clock, const std::function<bool()>& done, qint64 maxMs = 30'000)
{
    const qint64 end = clock.monotonicMs() + maxMs;
    const auto idle = [&] {
        // What an answer queued (a coroutine's next step, a new request) runs first.
        QCoreApplication::processEvents();
        return !requestOnItsWay() && clock.pendingCount() > 0;
    };
    while (!done()) {
        if (!QTest::qWaitFor([&] { return done() || idle(); }))
            return false;
        if (done())
            return true;
        if (clock.monotonicMs() + clock.nextDueInMs() > end)
            return false;
        clock.advance(clock.nextDueInMs());
    }
    return true;
}

} // namespace ServerWaits
