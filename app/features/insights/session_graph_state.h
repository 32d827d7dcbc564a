#pragma once

#include "app/models/session_over_view_model.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// What the session details screen shows of one past chat: its overview, the duration worked out
// from the best source at hand, the mood points, and the summary refresh with its polls. The
// screen renders it; every wait goes through the clock seam.
class SessionGraphState : public QObject {
    Q_OBJECT
public:
    // The polls after a refresh is triggered, in order.
    static constexpr qint64 kRefreshPollDelaysMs[] = { 2000, 3000, 5000 };
    static constexpr qint64 kAutoRefreshDelayMs = 1000;
    static constexpr qsizetype kLongSummaryCharacters = 500;
    static constexpr qsizetype kLongTakeawaysCharacters = 400;
    static constexpr qsizetype kLongLines = 5;

    SessionGraphState(QString sessionId, double sessionTime, QObject* parent = nullptr);

    const QString sessionId;
    // Seconds since the epoch (0: not known yet); set from the overview's start time.
    double sessionTime() const { return m_sessionTime; }

    const std::optional<SessionOverViewModel>& overview() const { return m_overview; }
    // Why the last overview could not be had (a session the backend does not know): the screen
    // then shows that instead of figures and pending work, and nothing is generated. No network
    // is no such reason: the overview is then an empty one.
    std::optional<QString> loadError() const;
    qint64 sessionDurationSeconds() const { return m_sessionDurationSeconds; }
    bool isRefreshingSummary() const { return m_isRefreshingSummary; }
    std::optional<QDateTime> lastRefreshRequestedAt() const { return m_lastRefreshRequestedAt; }
    bool autoRefreshScheduled() const { return m_autoRefreshScheduled; }
    const QList<QPointF>& moodSpots() const { return m_moodSpots; }
    QDateTime openedAt() const { return m_openedAt; }
    bool summaryExpanded() const { return m_summaryExpanded; }
    bool takeawaysExpanded() const { return m_takeawaysExpanded; }
    void setSummaryExpanded(bool expanded);
    void setTakeawaysExpanded(bool expanded);

    // Loads the overview and works out the duration, the session time and the mood points; may
    // schedule the one automatic refresh of this opening.
    QCoro::Task<> getSessionOverView();
    // Asks the backend to regenerate the summary and polls for it, to its end: a sequence running
    // when the screen closes still reloads and still ends with its toast.
    QCoro::Task<> onRefreshSummary();
    // The screen has gone. A refresh sequence still running keeps this state (taken from its
    // parent) until it ends, then deletes it; nothing new starts: no automatic refresh runs.
    void screenClosed();

    // The summary's text when it is real enough to show, else none (the waiting content).
    std::optional<QString> shownSummary() const;
    std::optional<QString> shownTakeaways() const;
    static bool isLongSummary(const QString& text);
    static bool isLongTakeaways(const QString& text);

    static QString formatDuration(qint64 seconds);
    static qint64 secondsToMinutes(qint64 seconds);
    // The header's date ("21st March 2026") and time ("03:07 PM") in local time; sessionTime in
    // seconds, or milliseconds when above 10^10.
    static QString getFormattedDate(double sessionTime);
    static QString getFormattedTime(double sessionTime);
    // "Last generated: " time.
    static QString formatLastGenerated(const QDateTime& at);
    static QList<QPointF> convertToMoodPoints(const QList<double>& scores);
    static bool hasRealSummaryOrTakeaways(const std::optional<SessionOverViewModel>& overview);

signals:
    void changed();
    // A short message for the user.
    void toast(const QString& message);

private:
    // getSessionOverView without its catch: a refresh sequence ends on the error.
    QCoro::Task<> loadOverview();
    QCoro::Task<> fallbackDurationFromHistory();
    bool needsAutomaticRefresh() const;
    QCoro::Task<> runAutomaticRefresh();

    double m_sessionTime;
    std::optional<SessionOverViewModel> m_overview;
    qint64 m_sessionDurationSeconds = 0;
    bool m_isRefreshingSummary = false;
    std::optional<QDateTime> m_lastRefreshRequestedAt;
    bool m_summaryExpanded = false;
    bool m_takeawaysExpanded = false;
    bool m_autoRefreshScheduled = false;
    bool m_screenClosed = false;
    int m_runningRefreshes = 0;
    QList<QPointF> m_moodSpots { QPointF(0, 0) };
    QDateTime m_openedAt;
};
