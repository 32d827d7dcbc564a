#include "app/services/screen_time_tracker.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/shared_preferences.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/log_redaction.h"
#include "packages/core/clock/clock_timer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>

namespace {

QString localIsoText(const QDateTime& time)
{
    return IsoDateTime::fromDateTime(time.toLocalTime()).toString();
}

} // namespace

ScreenTimeTracker& ScreenTimeTracker::instance()
{
    static auto* tracker = new ScreenTimeTracker;
    return *tracker;
}

void ScreenTimeTracker::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(appLifecycleStateOf(state)); });
    }
    // Quitting is the desktop's detach: the last chance to save.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this,
            [this] { didChangeAppLifecycleState(AppLifecycleState::detached); });
    }
    auto* saveTimer = new ClockTimer(this);
    saveTimer->setInterval(kSaveIntervalMs);
    connect(saveTimer, &ClockTimer::timeout, this, &ScreenTimeTracker::saveAllSessions);
    saveTimer->start();
}

qint64 ScreenTimeTracker::secondsSince(const QDateTime& from)
{
    return from.msecsTo(Clock::instance().now()) / 1000;
}

QString ScreenTimeTracker::storageKey(const QString& sessionId)
{
    return QStringLiteral("screen_time_") + sessionId;
}

qint64 ScreenTimeTracker::loadStoredTotal(const QString& sessionId)
{
    try {
        return SharedPreferences::instance().getInt(storageKey(sessionId)).value_or(0);
    } catch (...) {
        qDebug().noquote() << "Error loading screen time for session " + LogRedaction::identifier(sessionId) + ": "
                + exceptionText(std::current_exception());
        return 0;
    }
}

void ScreenTimeTracker::saveTotal(const QString& sessionId, qint64 seconds)
{
    try {
        SharedPreferences::instance().setInt(storageKey(sessionId), seconds);
    } catch (...) {
        qDebug().noquote() << "Error saving screen time for session " + LogRedaction::identifier(sessionId) + ": "
                + exceptionText(std::current_exception());
    }
}

void ScreenTimeTracker::startSession(const QString& sessionId)
{
    // A visit replaced while it runs would lose the time since the last save.
    if (const auto running = m_sessions.find(sessionId); running != m_sessions.end() && running->active) {
        running->totalSeconds += secondsSince(running->mark);
        running->active = false;
        saveTotal(sessionId, running->totalSeconds);
    }
    const int visitNumber = ++m_visitCounts[sessionId];
    const QDateTime now = Clock::instance().now();
    // The store answers at once, so the visit starts from the whole stored total: a stop or a
    // save right after the start cannot store less than there was.
    m_sessions.insert(sessionId,
        SessionTimeData {
            .firstOpened = now,
            .mark = now,
            .totalSeconds = loadStoredTotal(sessionId),
            .active = true,
            .visitNumber = visitNumber,
            .visitStart = now,
        });
}

void ScreenTimeTracker::stopSession(const QString& sessionId)
{
    const auto session = m_sessions.find(sessionId);
    if (session == m_sessions.end() || !session->active)
        return;
    session->active = false;
    session->totalSeconds += secondsSince(session->mark);
    const qint64 visitSeconds = secondsSince(session->visitStart);
    saveTotal(sessionId, session->totalSeconds);
    reportVisit(sessionId, *session, visitSeconds);
}

qint64 ScreenTimeTracker::getSessionScreenTime(const QString& sessionId) const
{
    const auto session = m_sessions.constFind(sessionId);
    if (session == m_sessions.constEnd())
        return 0;
    return session->totalSeconds + (session->active ? secondsSince(session->mark) : 0);
}

void ScreenTimeTracker::didChangeAppLifecycleState(AppLifecycleState state)
{
    const QDateTime now = Clock::instance().now();
    for (SessionTimeData& session : m_sessions) {
        if (!session.active)
            continue;
        if (state != AppLifecycleState::resumed)
            session.totalSeconds += secondsSince(session.mark);
        session.mark = now;
    }
    if (state == AppLifecycleState::paused || state == AppLifecycleState::detached)
        saveAllSessions();
}

void ScreenTimeTracker::saveAllSessions()
{
    for (auto session = m_sessions.cbegin(); session != m_sessions.cend(); ++session) {
        const qint64 seconds = session->totalSeconds + (session->active ? secondsSince(session->mark) : 0);
        saveTotal(session.key(), seconds);
    }
}

void ScreenTimeTracker::reportVisit(const QString& sessionId, const SessionTimeData& session, qint64 visitSeconds)
{
    try {
        const QVariantMap properties {
            { QStringLiteral("visit_number"), session.visitNumber },
            { QStringLiteral("visit_duration_seconds"), visitSeconds },
            { QStringLiteral("visit_duration_minutes"), formatMinutes(visitSeconds) },
            { QStringLiteral("visit_duration_formatted"), formatDuration(visitSeconds) },
            { QStringLiteral("visit_start"), localIsoText(session.visitStart) },
            { QStringLiteral("visit_end"), localIsoText(Clock::instance().now()) },
            { QStringLiteral("session_id"), sessionId },
            { QStringLiteral("session_total_seconds"), session.totalSeconds },
            { QStringLiteral("session_total_minutes"), formatMinutes(session.totalSeconds) },
            { QStringLiteral("session_total_formatted"), formatDuration(session.totalSeconds) },
            { QStringLiteral("session_first_opened"), localIsoText(session.firstOpened) },
            { QStringLiteral("is_first_visit"), session.visitNumber == 1 },
            { QStringLiteral("is_return_visit"), session.visitNumber > 1 },
            { QStringLiteral("total_visits"), session.visitNumber },
        };
        MixpanelAnalyticsService::instance().track(QStringLiteral("chat_screen_time"), properties);
    } catch (...) {
        qDebug().noquote() << "Error reporting screen time to Mixpanel: " + exceptionText(std::current_exception());
    }
}

QString ScreenTimeTracker::formatDuration(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1h %2m %3s").arg(hours).arg(minutes).arg(rest);
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
    return QStringLiteral("%1s").arg(rest);
}

QString ScreenTimeTracker::formatMinutes(qint64 seconds)
{
    return QString::number(static_cast<double>(seconds) / 60.0, 'f', 2);
}
