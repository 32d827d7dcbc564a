#include "tests/support/server_time.h"

#include "app/api/http_client.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/virtual_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>

namespace {

// The app's requests still waiting for their answer (or, sent where nothing listens, for their
// refusal).
QList<QNetworkReply*> unansweredRequests()
{
    QList<QNetworkReply*> open
        = HttpClient::networkAccessManager().findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    open.removeIf([](const QNetworkReply* reply) { return reply->isFinished(); });
    return open;
}

// Waits until done holds or nothing that onItsWay counts is on its way, also once the answers' own
// work has run.
bool settleUnless(const std::function<bool()>& done, int timeoutMs, bool (*onItsWay)() = ServerTime::answerOnItsWay)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto finished = [&] { return (done && done()) || !onItsWay(); };
    for (;;) {
        if (!QTest::qWaitFor(finished, int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            for (const QNetworkReply* reply : unansweredRequests())
                qWarning().noquote() << "ServerTime: no answer in time to" << reply->url().toString();
            return false;
        }
        if (done && done())
            return true;
        // An answer resumes awaits and queues work, which may send the next request.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!onItsWay())
            return true;
    }
}

} // namespace

bool ServerTime::answerOnItsWay()
{
    // Requests of the app's HTTP client are followed from the app's side; the server's side also
    // shows the slow answers to the requests of other clients (a sign-in client, a browser).
    const FakeHttpServer::PendingAnswers pending = FakeHttpServer::pendingAnswersOfAll();
    return pending.delayed > 0 || unansweredRequests().size() > pending.withheld;
}

bool ServerTime::promptAnswerOnItsWay()
{
    const FakeHttpServer::PendingAnswers pending = FakeHttpServer::pendingAnswersOfAll();
    return unansweredRequests().size() > pending.withheld + pending.delayed;
}

bool ServerTime::settle(int timeoutMs)
{
    return settleUnless({}, timeoutMs);
}

bool ServerTime::settlePrompt(int timeoutMs)
{
    return settleUnless({}, timeoutMs, promptAnswerOnItsWay);
}

bool ServerTime::run(VirtualClock& clock, qint64 ms, qint64 strideMs)
{
    const auto answered = [] { return settle(); };
    for (qint64 left = std::max<qint64>(ms, 0); left > 0;) {
        const qint64 step = std::min(left, std::max<qint64>(strideMs, 1));
        if (!clock.advanceWhile(step, answered))
            return false;
        left -= step;
    }
    return settle();
}

bool ServerTime::runUntil(VirtualClock& clock, const std::function<bool()>& done, qint64 maxMs, qint64 strideMs)
{
    bool answered = true;
    const auto proceed = [&] {
        if (done())
            return false;
        answered = settleUnless(done, kCeilingMs);
        return answered && !done();
    };
    for (qint64 left = std::max<qint64>(maxMs, 0); left > 0;) {
        const qint64 step = std::min(left, std::max<qint64>(strideMs, 1));
        if (!clock.advanceWhile(step, proceed))
            return answered && done();
        left -= step;
    }
    return settleUnless(done, kCeilingMs) && done();
}
