#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

// How long the user spends in each companion chat session. Each time the chat screen opens on a
// session is a visit; while a visit runs, the seconds the app is in front are added to the
// session's total, which is kept under "screen_time_" + the session id across visits and runs.
// Time with the app away is not counted once it comes back. Each finished visit is reported as
// "chat_screen_time". Totals are saved every 30 s, when the app is paused or quits, and at the
// end of each visit.
class ScreenTimeTracker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSaveIntervalMs = 30'000;

    static ScreenTimeTracker& instance();

    // Once per process: follows the app's lifecycle (quitting counts as detached) and starts the
    // periodic save, which never stops.
    void initialize();

    // Begins a visit, with the session's stored total. A visit of the session still running is
    // closed first: its time so far is added and saved, and it is not reported.
    void startSession(const QString& sessionId);
    // Ends the running visit: adds its time, saves the total and reports the visit. Nothing when
    // no visit of the session runs.
    void stopSession(const QString& sessionId);
    // The session's total in seconds, the running stretch included; 0 for a session not opened
    // since the app started, whatever is stored.
    qint64 getSessionScreenTime(const QString& sessionId) const;

    // The app-lifecycle observer: back in front, the time away is dropped; any other state adds
    // the time so far; paused or detached also saves every total.
    void didChangeAppLifecycleState(AppLifecycleState state);

    // 3725 → "1h 2m 5s", 125 → "2m 5s", 45 → "45s".
    static QString formatDuration(qint64 seconds);
    // Seconds as minutes with exactly two decimals: 90 → "1.50".
    static QString formatMinutes(qint64 seconds);
    static QString storageKey(const QString& sessionId);

private:
    struct SessionTimeData {
        QDateTime firstOpened;
        // The start of the stretch not yet added to the total.
        QDateTime mark;
        qint64 totalSeconds = 0;
        bool active = false;
        int visitNumber = 0;
        QDateTime visitStart;
    };

    ScreenTimeTracker() = default;

    static qint64 secondsSince(const QDateTime& from);
    static qint64 loadStoredTotal(const QString& sessionId);
    static void saveTotal(const QString& sessionId, qint64 seconds);
    void saveAllSessions();
    void reportVisit(const QString& sessionId, const SessionTimeData& session, qint64 visitSeconds);

    QHash<QString, SessionTimeData> m_sessions;
    QHash<QString, int> m_visitCounts;
    bool m_initialized = false;
};
