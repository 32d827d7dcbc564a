/*
 * Loads the past sessions page by page, filters them by the search text and watches for titles
 * that arrive later. m_sessions holds everything loaded and applyFilter() derives the visible rows
 * from it, so each change to the sessions or the query must be followed by applyFilter() and
 * changed(). The loads are coroutines that can outlive the object, which is why they check a
 * QPointer after each wait before touching members. m_isLoading admits one page load at a time;
 * the quiet refresh runs beside it and only fills in missing titles.
 */
#include "app/features/shell/sessions_drawer_state.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/services/api/session_service.h"
#include "app/services/session_management_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/number_range.h"
#include "app/widgets/common_functions.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace {

void sessionsDrawerLog(const QString& line)
{
    qDebug().noquote() << "[SessionsDrawer] " + line;
}

// An absent title and an empty one count the same.
bool hasTitle(const SessionsData& session)
{
    return session.title && !session.title->isEmpty();
}

// Fixed, so month names and AM/PM read alike whatever the system's language.
QLocale sessionsDrawerLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// A session's time (seconds below 10^10, else milliseconds); one without a time, or with one no
// date holds, is dated at the epoch.
QDateTime sessionsDrawerTime(double x)
{
    return QDateTime::fromMSecsSinceEpoch(NumberRange::epochMilliseconds(x).value_or(0));
}

struct SessionsDrawerIdentity {
    QString userId;
    QString token;
};

// The signed-in user's id and token, or none when either is missing.
QCoro::Task<std::optional<SessionsDrawerIdentity>> sessionsDrawerIdentity()
{
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!userId || userId->isEmpty() || !token || token->isEmpty())
        co_return std::nullopt;
    co_return SessionsDrawerIdentity { *userId, *token };
}

} // namespace

// Only sets the timers up; nothing runs until start() or a change of the search text.
SessionsDrawerState::SessionsDrawerState(std::optional<QString> currentSessionId, QObject* parent)
    : QObject(parent)
    , m_currentSessionId(std::move(currentSessionId))
    , m_searchDebounceTimer(new ClockTimer(this))
    , m_titlePollingTimer(new ClockTimer(this))
{
    m_searchDebounceTimer->setSingleShot(true);
    m_searchDebounceTimer->setInterval(kSearchDebounceMs);
    // The only place where the query changes, so until the timer fires the rows keep the previous
    // filter. The query is lowercased here because applyFilter() compares it with lowercased
    // titles: "Trip" becomes "trip".
    connect(m_searchDebounceTimer, &ClockTimer::timeout, this, [this] {
        m_searchQuery = m_searchText.toLower();
        applyFilter();
        emit changed();
        // Clearing the search refilters too but is not counted as a search.
        if (!m_searchQuery->isEmpty()) {
            mixpanelAnalytics().track(QStringLiteral("sessions_search"),
                QVariantMap { { QStringLiteral("query_length"), m_searchQuery->size() } });
        }
    });
    m_titlePollingTimer->setInterval(kTitlePollMs);
    connect(m_titlePollingTimer, &ClockTimer::timeout, this, &SessionsDrawerState::onTitlePollTick);
}

SessionsDrawerState::~SessionsDrawerState() = default;

void SessionsDrawerState::start()
{
    // A second start would connect to the service twice and load the list again.
    if (m_started)
        return;
    m_started = true;
    // Neither task is awaited: each runs up to its first wait and continues on its own, so a slow
    // service does not hold up the list.
    initializeSessionManagement();
    loadInitialSessions();
    // Ticks until updateSessionsWithoutTitles() finds no session lacking a title.
    m_titlePollingTimer->start();
    mixpanelAnalytics().track(QStringLiteral("sessions_drawer_opened"),
        QVariantMap { { QStringLiteral("current_session_id"), m_currentSessionId.value_or(QString()) } });
}

bool SessionsDrawerState::isPollingForTitles() const
{
    return m_titlePollingTimer->isActive();
}

QCoro::Task<> SessionsDrawerState::initializeSessionManagement()
{
    QPointer<SessionsDrawerState> self(this);
    try {
        co_await SessionManagementService::instance().initialize();
        if (!self)
            co_return;
        // Connected only once the service is ready, with this object as context, so the connection
        // ends with it. If initialize() throws, there is no connection and new titles are found by
        // polling alone.
        connect(&SessionManagementService::instance(), &SessionManagementService::changed, this,
            [this] { refreshSessionsQuietly(); });
    } catch (...) {
        sessionsDrawerLog(QStringLiteral("Session management failed: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> SessionsDrawerState::loadInitialSessions()
{
    m_isLoading = true;
    // A count of zero makes loadSessions() replace the list instead of appending to it.
    m_loadCount = 0;
    m_sessions.clear();
    m_filteredSessions.clear();
    // Sent before the wait, so the loading state shows at once.
    emit changed();
    co_await loadSessions();
}

QCoro::Task<> SessionsDrawerState::loadMoreSessions()
{
    // The flag is set before the first wait, so further scroll events during a load stop here
    // instead of asking for the same page again.
    if (m_isLoading)
        co_return;
    m_isLoading = true;
    emit changed();
    co_await loadSessions();
}

// Expects the caller to have set m_isLoading, and clears it on every way out while the object
// lives; a path that left it set would block all later pages.
QCoro::Task<> SessionsDrawerState::loadSessions()
{
    QPointer<SessionsDrawerState> self(this);
    try {
        const std::optional<SessionsDrawerIdentity> identity = co_await sessionsDrawerIdentity();
        if (!self)
            co_return;
        // Without a signed-in user the load ends quietly, with no toast.
        if (!identity) {
            m_isLoading = false;
            emit changed();
            co_return;
        }
        const bool append = m_loadCount > 0;
        // The first load asks with the user id alone; a later one asks for the sessions after
        // those listed.
        std::optional<SessionService::Page> page;
        // The offset is the number of sessions listed, not pages times page size, as skipped
        // duplicates make the two differ: with 37 listed, it is 37.
        if (append)
            page = SessionService::Page { .offset = static_cast<int>(m_sessions.size()), .limit = kPageSize };
        const std::optional<SessionsResponse> response
            = co_await SessionService::getPastSessions(identity->userId, identity->token, page);
        if (!self)
            co_return;
        // m_loadCount and m_hasMore stay as they were, so scrolling can ask for the same further
        // page again.
        if (!response || !response->sessions) {
            m_isLoading = false;
            emit changed();
            co_return;
        }
        const QList<SessionsData>& received = *response->sessions;
        if (append) {
            // A session the list already shows (the backend's list moved under us) stays once.
            for (const SessionsData& session : received) {
                // Compares optional ids, so two sessions without an id count as the same one.
                const bool listed = std::any_of(m_sessions.cbegin(), m_sessions.cend(),
                    [&](const SessionsData& s) { return s.sessionId == session.sessionId; });
                if (!listed)
                    m_sessions.append(session);
            }
        } else {
            m_sessions = received;
        }
        applyFilter();
        // A full page suggests that more follow. If the last page happens to be full, one more
        // request returns nothing and ends the paging. The count is taken from what was received,
        // before duplicates are dropped.
        m_hasMore = received.size() == kPageSize;
        ++m_loadCount;
        m_isLoading = false;
        updateSessionsWithoutTitles();
        emit changed();
    } catch (...) {
        sessionsDrawerLog(QStringLiteral("Loading sessions failed: ") + exceptionText(std::current_exception()));
        // The log line above uses no members; from here on the object must still exist.
        if (!self)
            co_return;
        m_isLoading = false;
        emit changed();
        CommonFunction::showToast(QString::fromLatin1(kLoadFailed));
    }
}

// Asks for the listed sessions again and copies over titles that have appeared. It leaves
// m_isLoading alone, adds no sessions, replaces no existing title and only logs errors, so the
// user sees nothing unless a title arrives.
QCoro::Task<> SessionsDrawerState::refreshSessionsQuietly()
{
    QPointer<SessionsDrawerState> self(this);
    try {
        const std::optional<SessionsDrawerIdentity> identity = co_await sessionsDrawerIdentity();
        if (!self || !identity)
            co_return;
        // Everything listed so far, so that a title on a later page is seen too.
        const int listed = static_cast<int>(m_sessions.size());
        const SessionService::Page page { .offset = 0, .limit = std::max(kPageSize, listed) };
        const std::optional<SessionsResponse> response
            = co_await SessionService::getPastSessions(identity->userId, identity->token, page);
        if (!self || !response || !response->sessions)
            co_return;
        bool titleAppeared = false;
        for (const SessionsData& received : *response->sessions) {
            if (!hasTitle(received))
                continue;
            for (SessionsData& session : m_sessions) {
                if (session.sessionId != received.sessionId)
                    continue;
                if (!hasTitle(session)) {
                    session.title = received.title;
                    titleAppeared = true;
                }
                // Ids are kept unique in the list, so the first match is the only one.
                break;
            }
        }
        if (!titleAppeared)
            co_return;
        // The rows hold copies of the sessions, so they must be rebuilt to show the new titles; a
        // new title can also make a session enter or leave the search result.
        applyFilter();
        updateSessionsWithoutTitles();
        emit changed();
        // Counts all titled sessions in the list, not just those that gained a title now.
        const auto titled = std::count_if(m_sessions.cbegin(), m_sessions.cend(), hasTitle);
        mixpanelAnalytics().track(QStringLiteral("session_titles_generated"),
            QVariantMap { { QStringLiteral("count"), static_cast<int>(titled) },
                { QStringLiteral("remaining_untitled"), static_cast<int>(m_sessionsWithoutTitles.size()) } });
    } catch (...) {
        sessionsDrawerLog(QStringLiteral("Quiet refresh failed: ") + exceptionText(std::current_exception()));
    }
}

void SessionsDrawerState::showPreview(const QList<SessionsData>& sessions)
{
    m_sessions = sessions;
    m_loadCount = 1;
    // Keeps onScroll() from asking the backend for more.
    m_hasMore = false;
    m_isLoading = false;
    applyFilter();
    emit changed();
}

void SessionsDrawerState::onSearchChanged(const QString& text)
{
    m_searchText = text;
    m_searchDebounceTimer->start();
}

void SessionsDrawerState::onScroll(double position, double maxExtent)
{
    // Loads ahead, once the position is within kLoadMoreEdge of the end. During a search no pages
    // are fetched, so the filter covers only the sessions already loaded.
    if (position >= maxExtent - kLoadMoreEdge && !m_isLoading && m_hasMore
        && (!m_searchQuery || m_searchQuery->isEmpty()))
        loadMoreSessions();
}

void SessionsDrawerState::applyFilter()
{
    QList<Row> rows;
    for (const SessionsData& session : std::as_const(m_sessions)) {
        Row row { session, displayTitle(session) };
        // Matches the title as shown, so an untitled session can be found by its date: "mar 5"
        // finds "Session on Mar 5, 14:07".
        if (m_searchQuery && !m_searchQuery->isEmpty() && !row.displayTitle.toLower().contains(*m_searchQuery))
            continue;
        rows.append(std::move(row));
    }
    m_filteredSessions = std::move(rows);
}

void SessionsDrawerState::updateSessionsWithoutTitles()
{
    m_sessionsWithoutTitles.clear();
    for (const SessionsData& session : std::as_const(m_sessions)) {
        if (!hasTitle(session))
            m_sessionsWithoutTitles.insert(session.sessionId.value_or(QString()));
    }
    if (m_sessionsWithoutTitles.isEmpty())
        m_titlePollingTimer->stop();
}

void SessionsDrawerState::onTitlePollTick()
{
    // Skips the tick while a page is loading; a later one tries again.
    if (!m_sessionsWithoutTitles.isEmpty() && !m_isLoading)
        refreshSessionsQuietly();
}

QString SessionsDrawerState::displayTitle(const SessionsData& session)
{
    if (hasTitle(session))
        return *session.title;
    // Read as the row's time is.
    return QStringLiteral("Session on ")
        + sessionsDrawerLocale().toString(
            sessionsDrawerTime(session.timestamp.value_or(0.0)), QStringLiteral("MMM d, HH:mm"));
}

// With now at 15 March 2024, a time of 9:05 in the morning gives "Today 9:05 AM" for that day,
// "Yesterday 9:05 AM" for the 14th, "Jan 2, 9:05 AM" for 2 January and "Dec 31, 2023" for the last
// day of the year before.
QString SessionsDrawerState::formatTimestamp(double x, const QDateTime& now)
{
    const QDateTime t = sessionsDrawerTime(x);
    // The session's time is in local time, so now is converted as well; otherwise the dates could
    // differ around midnight.
    const QDateTime local = now.toLocalTime();
    const QLocale locale = sessionsDrawerLocale();
    if (t.date() == local.date())
        return QStringLiteral("Today ") + locale.toString(t, QStringLiteral("h:mm AP"));
    // Only within one month: the last day of the month before is never "Yesterday".
    const QDate day = t.date();
    const QDate today = local.date();
    // On 1 March 2024 a session of 29 February at 18:30 fails the month check and reads "Feb 29,
    // 6:30 PM".
    if (day.year() == today.year() && day.month() == today.month() && today.day() == day.day() + 1)
        return QStringLiteral("Yesterday ") + locale.toString(t, QStringLiteral("h:mm AP"));
    if (t.date().year() == local.date().year())
        return locale.toString(t, QStringLiteral("MMM d, h:mm AP"));
    return locale.toString(t, QStringLiteral("MMM d, yyyy"));
}
