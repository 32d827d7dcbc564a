/*
 * Runs a search through the matchmaking queue: startMatchmaking joins, a timer then asks for the
 * status, and a final status or stopMatchmaking ends the search. Requests can overlap, so two
 * counters guard the shared state: m_epoch moves on at a new stage and marks older answers as
 * stale, and a sequence number lets only newer answers through. Coroutines check a QPointer after
 * waiting, before they touch members, because the service may be gone by then. A leave waits for
 * pending joins, so that it is sent after them.
 */
#include "app/services/connect/matchmaking_service.h"

#include "app/core/async/exit_guard.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {

const QString kMatchmakingTag = QStringLiteral("[MatchmakingService]");

} // namespace

MatchmakingService::MatchmakingService(QObject* parent)
    : QObject(parent)
{
}

MatchmakingService::~MatchmakingService() = default;

bool MatchmakingService::isFinal(const MatchmakingStatus& status)
{
    return status.isMatched() || status.isTimeout() || status.isNotInQueue();
}

QCoro::Task<MatchmakingJoinResult> MatchmakingService::startMatchmaking(
    QStringList interests, QString token, MatchmakingJoinOptions options)
{
    QPointer<MatchmakingService> self(this);
    const quint64 epoch = m_epoch;
    std::optional<MatchmakingStatus> status;
    // Copied before options is moved into the request. force is cleared in the copy, so a later
    // search built from search() does not repeat it.
    MatchmakingSearch search { .interests = interests, .options = options };
    search.options.force = false;
    ++m_joining;
    try {
        status = co_await VideoChatApi::joinMatchmaking(token, interests, std::move(options));
    } catch (const std::exception& error) {
        qDebug().noquote() << kMatchmakingTag << "Join failed:" << error.what();
    }
    if (!self)
        co_return MatchmakingJoinResult::failed;
    // Settled before the count drops and the signal goes out, so a waiting leave finds the queue
    // session id already stored.
    const MatchmakingJoinResult result = settleJoin(std::move(status), epoch, std::move(search), token);
    --m_joining;
    // A leave that waited for this answer goes now.
    emit joinSettled();
    co_return result;
}

MatchmakingJoinResult MatchmakingService::settleJoin(
    std::optional<MatchmakingStatus> status, quint64 epoch, MatchmakingSearch search, const QString& token)
{
    if (!status)
        return MatchmakingJoinResult::failed;
    if (status->status == QLatin1String(MatchmakingStatus::kSoloUnavailable))
        return MatchmakingJoinResult::soloUnavailable;
    if (status->isAlreadyInQueue())
        return MatchmakingJoinResult::alreadyInQueue;
    // A restricted account is never matched: waiting for it would be an endless search.
    if (status->status == QLatin1String(MatchmakingStatus::kRestricted))
        return MatchmakingJoinResult::failed;
    // Stored before the epoch check. With a join sent at epoch 3 and a leave raising it to 4, the
    // join reports failed, yet the leave can still name the session.
    m_queueSessionId = status->queueSessionId;
    // Left while the join was under way: the answer belongs to a search that is over (the leave
    // waiting for it names its queue session).
    if (epoch != m_epoch)
        return MatchmakingJoinResult::failed;

    beginEpoch();
    m_search = std::move(search);
    m_currentStatus = std::move(status);
    m_isSearching = true;
    emit changed();
    startPolling(token);
    return MatchmakingJoinResult::success;
}

void MatchmakingService::startPolling(QString token)
{
    stopPollTimer();
    m_pollToken = std::move(token);
    m_pollTimer = new ClockTimer(this);
    m_pollTimer->setInterval(kPollIntervalMs);
    // Ticks do not wait for the previous answer, so requests can overlap.
    connect(m_pollTimer, &ClockTimer::timeout, this, [this] { requestStatus(m_pollToken); });
    m_pollTimer->start();
}

void MatchmakingService::stopPollTimer()
{
    if (!m_pollTimer)
        return;
    m_pollTimer->stop();
    m_pollTimer->deleteLater();
    m_pollTimer = nullptr;
}

QCoro::Task<> MatchmakingService::requestStatus(QString token)
{
    QPointer<MatchmakingService> self(this);
    const quint64 epoch = m_epoch;
    // If requests 5 and 6 are out and 6 is answered first, m_lastApplied becomes 6 and answer 5 is
    // dropped.
    const quint64 sequence = ++m_requestsSent;
    std::optional<MatchmakingStatus> status;
    try {
        status = co_await VideoChatApi::getMatchmakingStatus(token);
    } catch (const std::exception& error) {
        qDebug().noquote() << kMatchmakingTag << "Status request failed:" << error.what();
        co_return;
    }
    if (!self || !status)
        co_return;
    // A slower answer must not undo a newer one, nor revive a search that ended meanwhile.
    if (epoch != m_epoch || sequence <= m_lastApplied) {
        qDebug().noquote() << kMatchmakingTag << "Dropped a late status:" << status->status;
        co_return;
    }
    m_lastApplied = sequence;
    const bool final = isFinal(*status);
    m_currentStatus = std::move(status);
    // The epoch moves on before changed(), so answers still under way cannot replace the final
    // status.
    if (final)
        beginEpoch();
    emit changed();
    if (!self || !final)
        co_return;
    stopPollTimer();
    m_isSearching = false;
    emit changed();
}

QCoro::Task<> MatchmakingService::checkStatusNow(QString token)
{
    co_await requestStatus(std::move(token));
}

void MatchmakingService::pausePolling()
{
    // The epoch and m_isSearching stay as they are, so an answer under way still counts and
    // resumePolling knows to go on.
    stopPollTimer();
}

QCoro::Task<> MatchmakingService::resumePolling(QString token)
{
    if (!m_isSearching)
        co_return;
    QPointer<MatchmakingService> self(this);
    // Awaited first, because a final answer ends the search and no new timer is then needed. A
    // failed request leaves the search going.
    co_await checkStatusNow(token);
    if (self && m_isSearching)
        startPolling(token);
}

void MatchmakingService::continuePolling(QString token)
{
    beginEpoch();
    m_isSearching = true;
    startPolling(std::move(token));
    emit changed();
}

QCoro::Task<> MatchmakingService::stopMatchmaking(QString reason, QString token)
{
    QPointer<MatchmakingService> self(this);
    // Answers still under way belong to the search being left.
    beginEpoch();
    stopPollTimer();
    // A leave that overtook the join would leave the queue holding the user.
    while (self && m_joining > 0)
        co_await qCoro(this, &MatchmakingService::joinSettled);
    if (!self)
        co_return;
    // Read after the wait, since the join's answer may have just set it.
    const std::optional<QString> queueSessionId = m_queueSessionId;
    try {
        co_await VideoChatApi::leaveMatchmaking(queueSessionId, reason, token);
    } catch (const std::exception& error) {
        qDebug().noquote() << kMatchmakingTag << "Leave failed:" << error.what();
    }
    if (!self)
        co_return;
    // Runs again for a poll started while the leave was being answered. The local state is cleared
    // even when the leave failed.
    stopPollTimer();
    m_queueSessionId.reset();
    m_currentStatus.reset();
    m_isSearching = false;
    emit changed();
}

void MatchmakingService::dispose()
{
    stopPollTimer();
    beginEpoch();
}

QCoro::Task<> MatchmakingService::release(MatchmakingService* service, QString reason, QString token)
{
    if (!service)
        co_return;
    // Without a parent, the service cannot be deleted by its former owner's destruction while the
    // leave is under way.
    service->setParent(nullptr);
    const ExitGuard::Hold hold;
    QPointer<MatchmakingService> owned(service);
    co_await service->stopMatchmaking(std::move(reason), std::move(token));
    if (!owned)
        co_return;
    owned->dispose();
    owned->deleteLater();
}
