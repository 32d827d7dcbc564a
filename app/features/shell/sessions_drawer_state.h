#pragma once

#include "app/models/sessions_data.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;

// The logic of the sessions drawer: the user's past chat sessions, loaded a page of 20 at a time,
// searched by title after a 300 ms pause in typing, and polled every 5 s while some still wait for
// the title the backend generates. It draws nothing: the view renders rows() and the flags,
// redraws on changed() and hands it the search text and the list's scroll position.
//
// Loading more asks the backend for the sessions after those listed, and a session already listed
// is never listed twice. A quiet refresh asks for everything listed so far and only takes the new
// titles: it neither drops loaded pages nor adds sessions.
class SessionsDrawerState : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr qint64 kSearchDebounceMs = 300;
    static constexpr qint64 kTitlePollMs = 5000;
    // A further page is loaded this close to the end of the list.
    static constexpr double kLoadMoreEdge = 200.0;
    static constexpr auto kLoadFailed = "Failed to load sessions";

    // One row of the list: the session with the title it is shown under.
    struct Row {
        SessionsData session;
        QString displayTitle;
    };

    explicit SessionsDrawerState(std::optional<QString> currentSessionId, QObject* parent = nullptr);
    ~SessionsDrawerState() override;

    // The opening: subscribes to the active session, loads the first page and starts the title
    // polling. Once.
    void start();

    // Every change of the search field.
    void onSearchChanged(const QString& text);
    // Every scroll of the list.
    void onScroll(double position, double maxExtent);
    QCoro::Task<> loadMoreSessions();
    // Takes newly generated titles without showing anything.
    QCoro::Task<> refreshSessionsQuietly();
    // Lists sessions as if loaded, without asking the backend: for screens drawn from fixtures.
    void showPreview(const QList<SessionsData>& sessions);

    const std::optional<QString>& currentSessionId() const { return m_currentSessionId; }
    const QList<SessionsData>& sessions() const { return m_sessions; }
    const QList<Row>& rows() const { return m_filteredSessions; }
    bool isLoading() const { return m_isLoading; }
    bool hasMore() const { return m_hasMore; }
    int loadCount() const { return m_loadCount; }
    const std::optional<QString>& searchQuery() const { return m_searchQuery; }
    bool isPollingForTitles() const;
    const QSet<QString>& sessionsWithoutTitles() const { return m_sessionsWithoutTitles; }

    // The session's own title, or "Session on " and its local time ("MMM d, HH:mm").
    static QString displayTitle(const SessionsData& session);
    // A row's time: x in seconds below 10^10, else in milliseconds; "Today h:mm AM",
    // "Yesterday h:mm AM" (the calendar day before now's), "MMM d, h:mm AM" within now's year,
    // else "MMM d, yyyy".
    static QString formatTimestamp(double x, const QDateTime& now);

signals:
    void changed();

private:
    QCoro::Task<> initializeSessionManagement();
    QCoro::Task<> loadInitialSessions();
    QCoro::Task<> loadSessions();
    void applyFilter();
    void updateSessionsWithoutTitles();
    void onTitlePollTick();

    std::optional<QString> m_currentSessionId;
    QList<SessionsData> m_sessions;
    QList<Row> m_filteredSessions;
    bool m_isLoading = false;
    bool m_hasMore = true;
    int m_loadCount = 0;
    std::optional<QString> m_searchQuery;
    QString m_searchText;
    ClockTimer* m_searchDebounceTimer;
    ClockTimer* m_titlePollingTimer;
    QSet<QString> m_sessionsWithoutTitles;
    bool m_started = false;
};
