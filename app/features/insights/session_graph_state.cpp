/*
 * Loads one past session's overview, derives what the screen shows from it and drives the summary
 * refresh, as coroutines that suspend at network calls and clock delays. getSessionOverView leads
 * to loadOverview, which stores the overview, picks a duration, fills in an unknown session time,
 * smooths the mood scores and may start one delayed refresh. That refresh runs onRefreshSummary,
 * which calls loadOverview again after each poll delay until real text arrives. Results go out
 * through changed and toast. screenClosed has to run before the parent is destroyed, or a running
 * refresh would lose this object.
 */
#include "app/features/insights/session_graph_state.h"

#include "app/api/api_requests.h"
#include "app/core/session/user_session.h"
#include "app/services/screen_time_tracker.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/number_range.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// hasRealSummaryOrTakeaways compares these four texts whole and with case, so they have to match
// the backend's wording exactly. Otherwise a placeholder would pass as real text and end the
// polling too early.
const QString kSummaryPending = QStringLiteral("Summary generation in progress - please check back in a moment");
const QString kConversationPending
    = QStringLiteral("Conversation in progress - summary will be generated after more exchanges");
const QString kInsightsLater = QStringLiteral("Key insights will be available after more conversation");
const QString kInsightsPending = QStringLiteral("Generating insights - please check back in a moment");

QCoro::Task<QString> sessionGraphToken()
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    co_return token.value_or(QString());
}

// No date (an empty text) for a time no date holds.
QDateTime sessionGraphInstant(double sessionTime)
{
    const std::optional<qint64> ms = NumberRange::epochMilliseconds(sessionTime);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime() : QDateTime();
}

void sessionGraphLog(const QString& line)
{
    qDebug().noquote() << "[SessionGraph]" << line;
}

} // namespace

SessionGraphState::SessionGraphState(QString sessionId, double sessionTime, QObject* parent)
    : QObject(parent)
    , sessionId(std::move(sessionId))
    , m_sessionTime(sessionTime)
    , m_openedAt(Clock::instance().now())
{
}

void SessionGraphState::setSummaryExpanded(bool expanded)
{
    m_summaryExpanded = expanded;
    emit changed();
}

void SessionGraphState::setTakeawaysExpanded(bool expanded)
{
    m_takeawaysExpanded = expanded;
    emit changed();
}

// Stops errors here, so a failed request leaves the last stored overview in place.
// onRefreshSummary calls loadOverview directly, because it needs the exception to end its polling.
QCoro::Task<> SessionGraphState::getSessionOverView()
{
    try {
        co_await loadOverview();
    } catch (const std::exception& error) {
        sessionGraphLog(QStringLiteral("Overview failed: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> SessionGraphState::loadOverview()
{
    // The object may be deleted while the coroutine is suspended, so self is tested after each
    // co_await before a member is touched.
    QPointer<SessionGraphState> self(this);
    const QString token = co_await sessionGraphToken();
    if (!self)
        co_return;
    SessionOverViewModel overview = co_await ApiRequests::getSessionOverviewWithScore(sessionId, token);
    if (!self)
        co_return;
    m_overview = std::move(overview);
    // A refresh outliving its screen keeps the overview for its own test, and asks nothing more.
    if (m_screenClosed)
        co_return;

    // The time spent in the session's chat when there is any; else the session's recorded length.
    const qint64 screenTime = ScreenTimeTracker::instance().getSessionScreenTime(sessionId);
    if (screenTime >= 1)
        m_sessionDurationSeconds = screenTime;
    else
        m_sessionDurationSeconds
            = m_overview->sessionDuration ? NumberRange::whole(*m_overview->sessionDuration).value_or(0) : 0;
    // A session time given by the caller is kept. Microseconds are first cut to whole
    // milliseconds, then turned into seconds with a fraction: 1,500,250,999 becomes 1,500,250 and
    // then 1500.25.
    if (m_sessionTime <= 0 && m_overview->startTime) {
        if (const std::optional<IsoDateTime> start = IsoDateTime::parse(*m_overview->startTime))
            m_sessionTime = static_cast<double>(start->microsecondsSinceEpoch() / 1000) / 1000.0;
    }
    m_moodSpots = convertToMoodPoints(m_overview->sentimentScores);
    emit changed();

    // A zero duration has two fallbacks: the span from start to end when both parse and the end is
    // later, otherwise the message times, which cost another request. A span of 90.7 seconds is
    // cut to 90.
    if (m_sessionDurationSeconds == 0) {
        const std::optional<IsoDateTime> start
            = m_overview->startTime ? IsoDateTime::parse(*m_overview->startTime) : std::nullopt;
        const std::optional<IsoDateTime> end
            = m_overview->endTime ? IsoDateTime::parse(*m_overview->endTime) : std::nullopt;
        if (start && end && end->microsecondsSinceEpoch() > start->microsecondsSinceEpoch()) {
            m_sessionDurationSeconds = (end->microsecondsSinceEpoch() - start->microsecondsSinceEpoch()) / 1'000'000;
            emit changed();
        } else {
            co_await fallbackDurationFromHistory();
            if (!self)
                co_return;
        }
    }

    if (!m_autoRefreshScheduled && !m_screenClosed && needsAutomaticRefresh()) {
        // Set before the refresh starts, because that refresh calls loadOverview again; with the
        // flag still false, each poll could schedule a further refresh.
        m_autoRefreshScheduled = true;
        runAutomaticRefresh();
    }
}

std::optional<QString> SessionGraphState::loadError() const
{
    if (!m_overview || !m_overview->message || m_overview->message->isEmpty())
        return std::nullopt;
    return m_overview->message;
}

bool SessionGraphState::needsAutomaticRefresh() const
{
    if (!m_overview)
        return true;
    // Nothing to generate for a session that could not be read.
    if (loadError())
        return false;
    const QStringList& summary = m_overview->sessionSummary;
    const bool placeholder = summary.isEmpty()
        || (summary.size() == 1 && summary.constFirst().toLower().startsWith(QLatin1String("session discussed:")));
    const QString& takeaways = m_overview->takeaways;
    const bool realTakeaways
        = !takeaways.isEmpty() && !takeaways.toLower().contains(QLatin1String("user showed engagement"));
    // Both halves have to be real to do without a refresh: a real summary with empty takeaways
    // still asks for one.
    return !(realTakeaways && !placeholder);
}

QCoro::Task<> SessionGraphState::runAutomaticRefresh()
{
    QPointer<SessionGraphState> self(this);
    co_await Clock::delay(kAutoRefreshDelayMs);
    if (!self || m_screenClosed)
        co_return;
    co_await onRefreshSummary();
}

void SessionGraphState::screenClosed()
{
    // Dropping the parent keeps its destructor from deleting this object under a running refresh;
    // finish in onRefreshSummary deletes it later. With no refresh running, ownership stays as it
    // was.
    m_screenClosed = true;
    if (m_runningRefreshes > 0)
        setParent(nullptr);
}

QCoro::Task<> SessionGraphState::fallbackDurationFromHistory()
{
    QPointer<SessionGraphState> self(this);
    try {
        const QString token = co_await sessionGraphToken();
        if (!self || token.isEmpty())
            co_return;
        const GetChatHistoryResponseModel history = co_await ApiRequests::getChatHistory(sessionId, token);
        if (!self || !history.messages)
            co_return;
        double first = std::numeric_limits<double>::infinity();
        double last = -std::numeric_limits<double>::infinity();
        for (const ChatItems& message : *history.messages) {
            if (!message.timestamp)
                continue;
            // Values above 1e12 are read as milliseconds, so 1,700,000,000,000 becomes
            // 1,700,000,000 and both units can be compared.
            const double seconds = *message.timestamp > 1e12 ? *message.timestamp / 1000.0 : *message.timestamp;
            first = std::min(first, seconds);
            last = std::max(last, seconds);
        }
        // Without timestamps first stays infinite, and with a single one last equals first;
        // neither gives a spread. Times 100 and 160 give 60.
        const std::optional<qint64> spread
            = std::isfinite(first) && last > first ? NumberRange::whole(last - first) : std::nullopt;
        if (spread) {
            m_sessionDurationSeconds = *spread;
            emit changed();
        }
    } catch (const std::exception& error) {
        sessionGraphLog(QStringLiteral("Failed to compute fallback duration: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> SessionGraphState::onRefreshSummary()
{
    QPointer<SessionGraphState> self(this);
    // Counted before the first co_await, so a screen that closes during the token request already
    // finds the refresh running.
    ++m_runningRefreshes;
    m_isRefreshingSummary = true;
    m_lastRefreshRequestedAt = Clock::instance().now();
    emit changed();
    // The sequence runs to its end whether or not its screen is still there; the last one to end
    // after the screen closed takes the state along.
    const auto finish = [self] {
        if (!self)
            return;
        self->m_isRefreshingSummary = false;
        emit self->changed();
        // The count covers overlapping runs, so the first to end doesn't take the object from the
        // other. deleteLater waits for the event loop, because the calling coroutine is still
        // using the object.
        if (--self->m_runningRefreshes == 0 && self->m_screenClosed)
            self->deleteLater();
    };
    try {
        const QString token = co_await sessionGraphToken();
        if (!self)
            co_return;
        if (token.isEmpty()) {
            emit toast(QStringLiteral("Not authenticated"));
            finish();
            co_return;
        }
        const bool triggered = co_await ApiRequests::refreshSessionOverview(sessionId, token);
        if (!self)
            co_return;
        if (!triggered) {
            emit toast(QStringLiteral("Failed to trigger refresh"));
            finish();
            co_return;
        }
        // The waits add up: loads start about 2, 5 and 10 seconds after the trigger, plus the time
        // earlier loads took. Each load replaces m_overview, which the test below then reads.
        for (const qint64 delay : kRefreshPollDelaysMs) {
            co_await Clock::delay(delay);
            if (!self)
                co_return;
            co_await loadOverview();
            if (!self)
                co_return;
            if (hasRealSummaryOrTakeaways(m_overview)) {
                emit toast(QStringLiteral("Summary refreshed"));
                finish();
                co_return;
            }
        }
        emit toast(QStringLiteral("Still computing… check again shortly"));
    } catch (const std::exception& error) {
        sessionGraphLog(QStringLiteral("Refresh failed: ") + QString::fromUtf8(error.what()));
        if (self)
            emit self->toast(QStringLiteral("Error refreshing summary"));
    }
    // Reached after the last poll and after an error. An exit that skips finish while the object
    // lives would leave the refreshing flag set and the count too high.
    finish();
}

// Either half is enough to end the polling, unlike needsAutomaticRefresh, which wants both. One
// pending line makes the whole summary count as not real.
bool SessionGraphState::hasRealSummaryOrTakeaways(const std::optional<SessionOverViewModel>& overview)
{
    if (!overview)
        return false;
    const QStringList& summary = overview->sessionSummary;
    const bool realSummary
        = !summary.isEmpty() && !summary.contains(kConversationPending) && !summary.contains(kSummaryPending);
    const QString& takeaways = overview->takeaways;
    const bool realTakeaways = !takeaways.isEmpty() && takeaways != kInsightsLater && takeaways != kInsightsPending;
    return realSummary || realTakeaways;
}

// Only a one-line summary is tested for the waiting phrases. Several lines are joined by a blank
// line, which Markdown reads as separate paragraphs.
std::optional<QString> SessionGraphState::shownSummary() const
{
    if (!m_overview || m_overview->sessionSummary.isEmpty())
        return std::nullopt;
    const QStringList& summary = m_overview->sessionSummary;
    if (summary.size() == 1) {
        const QString lower = summary.constFirst().toLower();
        if (lower.contains(QLatin1String("summary generation in progress"))
            || lower.contains(QLatin1String("conversation in progress")))
            return std::nullopt;
    }
    return summary.join(QStringLiteral("\n\n"));
}

std::optional<QString> SessionGraphState::shownTakeaways() const
{
    if (!m_overview || m_overview->takeaways.isEmpty())
        return std::nullopt;
    const QString lower = m_overview->takeaways.toLower();
    if (lower.contains(QLatin1String("generating insights")) || lower.contains(QLatin1String("will be available")))
        return std::nullopt;
    return m_overview->takeaways;
}

// Lines are newlines plus one: four newlines make five lines, which is still short, and a fifth
// makes the text long. Exactly 500 characters are still short.
bool SessionGraphState::isLongSummary(const QString& text)
{
    return text.count(QLatin1Char('\n')) + 1 > kLongLines || text.size() > kLongSummaryCharacters;
}

bool SessionGraphState::isLongTakeaways(const QString& text)
{
    return text.count(QLatin1Char('\n')) + 1 > kLongLines || text.size() > kLongTakeawaysCharacters;
}

qint64 SessionGraphState::secondsToMinutes(qint64 seconds)
{
    return std::max<qint64>(0, seconds / 60);
}

// Units are cut, not rounded: 59 gives "59 Seconds", 119 "1 Minute", 5400 "1 Hour 30 Minutes" and
// 7200 "2 Hours".
QString SessionGraphState::formatDuration(qint64 seconds)
{
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" Seconds");
    const qint64 minutes = secondsToMinutes(seconds);
    if (minutes < 60)
        return minutes == 1 ? QStringLiteral("1 Minute") : QString::number(minutes) + QStringLiteral(" Minutes");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    const QString hourText = hours == 1 ? QStringLiteral("1 Hour") : QString::number(hours) + QStringLiteral(" Hours");
    if (rest == 0)
        return hourText;
    return hourText + QLatin1Char(' ') + QString::number(rest) + QStringLiteral(" Minutes");
}

QString SessionGraphState::getFormattedDate(double sessionTime)
{
    const QDateTime at = sessionGraphInstant(sessionTime);
    QString text = QLocale(QLocale::English).toString(at, QStringLiteral("d'th' MMMM yyyy"));
    const int day = at.date().day();
    // The pattern writes "th" after the day; days ending in 1, 2 or 3 are corrected here, except
    // 11 to 13. So "22th" becomes "22nd" and "12th" stays. An invalid date has day 0, which
    // matches no suffix, so its text is left alone.
    if (day < 11 || day > 13) {
        const int last = day % 10;
        const QString suffix = last == 1 ? QStringLiteral("st")
            : last == 2                  ? QStringLiteral("nd")
            : last == 3                  ? QStringLiteral("rd")
                                         : QString();
        if (!suffix.isEmpty())
            text.replace(text.indexOf(QLatin1String("th")), 2, suffix);
    }
    return text;
}

QString SessionGraphState::getFormattedTime(double sessionTime)
{
    return QLocale(QLocale::English).toString(sessionGraphInstant(sessionTime), QStringLiteral("hh:mm AP"));
}

QString SessionGraphState::formatLastGenerated(const QDateTime& at)
{
    return QStringLiteral("Last generated: ")
        + QLocale(QLocale::English).toString(at.toLocalTime(), QStringLiteral("MMM d, hh:mm AP"));
}

// Averages each score with its neighbours; at the ends the score itself stands in for the missing
// one. Scores 3, 6, 9 give 4, 6, 8 at x 0, 1, 2, and a single score stays as it is. Without scores
// the result is one point at the origin, not an empty list.
QList<QPointF> SessionGraphState::convertToMoodPoints(const QList<double>& scores)
{
    if (scores.isEmpty())
        return { QPointF(0, 0) };
    QList<QPointF> points;
    const qsizetype n = scores.size();
    for (qsizetype i = 0; i < n; ++i) {
        const double before = scores.at(i == 0 ? 0 : i - 1);
        const double after = scores.at(i == n - 1 ? n - 1 : i + 1);
        points.append(QPointF(static_cast<double>(i), (before + scores.at(i) + after) / 3.0));
    }
    return points;
}
