#pragma once

#include "app/models/matchmaking_status.h"
#include "app/services/api/video_chat_api.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;

enum class MatchmakingJoinResult { success, failed, soloUnavailable, alreadyInQueue };

// One attempt to be matched with a stranger: joins the queue, asks for the queue status every
// 2 s until it is final (matched, timed out, no longer queued) and leaves when asked. Watchers
// re-read currentStatus() and isSearching() on changed(). Nothing here raises.
class MatchmakingService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPollIntervalMs = 2000;

    explicit MatchmakingService(QObject* parent = nullptr);
    ~MatchmakingService() override;

    QCoro::Task<MatchmakingJoinResult> startMatchmaking(
        QStringList interests, QString token, MatchmakingJoinOptions options = {});
    // One status request outside the poll.
    QCoro::Task<> checkStatusNow(QString token);
    // Stops the poll and keeps searching (the app went to the background).
    void pausePolling();
    // Brings the status up to date, then polls again while still searching.
    QCoro::Task<> resumePolling(QString token);
    // Searches again after a final status, with the queue still holding the user.
    void continuePolling(QString token);
    // Reasons: "user_cancelled", "idle_kicked", "screen_disposed". A join still under way is
    // answered first, so the leave always comes after it.
    QCoro::Task<> stopMatchmaking(QString reason, QString token);
    void dispose();
    // Lets service go for good: the queue is left with reason, then it is disposed and deleted.
    // The program does not end before the leave is answered (ExitGuard).
    static QCoro::Task<> release(MatchmakingService* service, QString reason, QString token);

    // The interests and preferences of the last successful join: what searching again asks for.
    const MatchmakingSearch& search() const { return m_search; }

    const std::optional<MatchmakingStatus>& currentStatus() const { return m_currentStatus; }
    bool isSearching() const { return m_isSearching; }

    static bool isFinal(const MatchmakingStatus& status);

signals:
    void changed();
    // A join has been answered (whatever the answer).
    void joinSettled();

private:
    MatchmakingJoinResult settleJoin(
        std::optional<MatchmakingStatus> status, quint64 epoch, MatchmakingSearch search, const QString& token);
    void startPolling(QString token);
    void stopPollTimer();
    QCoro::Task<> requestStatus(QString token);
    // A new stage of the search (joined, final, left): answers asked for before it are stale.
    void beginEpoch() { ++m_epoch; }

    ClockTimer* m_pollTimer = nullptr;
    QString m_pollToken;
    std::optional<MatchmakingStatus> m_currentStatus;
    bool m_isSearching = false;
    std::optional<QString> m_queueSessionId;
    MatchmakingSearch m_search;
    int m_joining = 0;
    quint64 m_epoch = 0;
    quint64 m_requestsSent = 0;
    quint64 m_lastApplied = 0;
};
