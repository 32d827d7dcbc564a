/*
 * Turns typed text into search results and keeps the state from which the browser picks its page.
 * onSearchChanged() stores the trimmed text and restarts the timer, whose timeout starts
 * performSearch(); that waits for the token and the server before it writes the results. Each
 * change of the search state ends in the changed signal. Joining a room leaves that state alone
 * and reports through the other signals.
 */
#include "app/features/connect/rooms/room_browser_controller.h"

#include "app/core/session/user_session.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/call/video_permissions_helper.h"
#include "app/utils/text_cut.h"
#include "packages/core/clock/clock_timer.h"

#include <QPointer>

RoomBrowserController::RoomBrowserController(QObject* parent)
    : QObject(parent)
    , m_timer(new ClockTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kSearchDelayMs);
    connect(m_timer, &ClockTimer::timeout, this, [this] { performSearch(m_query); });
}

RoomBrowserController::Content RoomBrowserController::content() const
{
    // During a first search both tests on m_hasSearched fail and the area stays blank. During a
    // later one the old results stay up, but an old "no results" gives way to the blank page.
    if (!m_hasSearched && !m_searching)
        return Content::initial;
    if (m_hasSearched && m_results.isEmpty() && !m_searching)
        return Content::noResults;
    if (m_hasSearched && !m_results.isEmpty())
        return Content::results;
    return Content::nothing;
}

QString RoomBrowserController::displayName(const VideoRoom& room)
{
    // Only a missing name is replaced. An empty one stays empty, and its avatar letter becomes
    // "?".
    return room.roomName.value_or(QStringLiteral("Unnamed Group"));
}

QString RoomBrowserController::avatarLetter(const VideoRoom& room)
{
    return initialOf(displayName(room));
}

QString RoomBrowserController::initialOf(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    return TextCut::firstCharacter(name).toUpper();
}

QString RoomBrowserController::typeLabel(const QString& roomType)
{
    if (roomType == QLatin1String("ONE_ON_ONE"))
        return QStringLiteral("1-on-1");
    if (roomType == QLatin1String("GROUP"))
        return QStringLiteral("Group");
    if (roomType == QLatin1String("RANDOM"))
        return QStringLiteral("Random");
    if (roomType == QLatin1String("INTEREST_BASED"))
        return QStringLiteral("Interest");
    return roomType;
}

QString RoomBrowserController::membersText(const VideoRoom& room)
{
    return QString::number(room.currentParticipantCount) + QStringLiteral(" members");
}

bool RoomBrowserController::isFull(const VideoRoom& room)
{
    return room.currentParticipantCount >= room.maxParticipants;
}

void RoomBrowserController::onSearchChanged(const QString& text)
{
    // Each keystroke cancels the running countdown, so a search starts only after a pause, and an
    // emptied field leaves no search pending.
    m_timer->stop();
    m_query = text.trimmed();
    if (!m_query.isEmpty()) {
        m_searching = true;
        m_timer->start();
    } else {
        m_results.clear();
        m_searching = false;
        m_hasSearched = false;
    }
    emit changed();
}

QCoro::Task<> RoomBrowserController::performSearch(QString query)
{
    QPointer<RoomBrowserController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    QList<VideoRoom> rooms;
    if (token && !token->isEmpty()) {
        rooms = co_await VideoChatApi::searchRooms(query, *token);
        if (!self)
            co_return;
    }
    // The field has changed since: a newer search (or the emptied field) owns the state.
    if (query != m_query)
        co_return;
    m_results = rooms;
    // The text can match while the timer runs again: a letter typed and deleted during the wait
    // restores the query but restarts the countdown. The spinner must then stay for the search
    // still to come.
    m_searching = m_timer->isActive();
    m_hasSearched = true;
    emit changed();
}

QCoro::Task<> RoomBrowserController::joinRoom(VideoRoom room)
{
    // The room is taken by value, so it survives the waits below even if the results are replaced
    // meanwhile.
    if (isFull(room)) {
        emit snackBar(QStringLiteral("This group is full"));
        co_return;
    }
    QPointer<RoomBrowserController> self(this);
    const bool granted = co_await VideoPermissionsHelper::requestVideoPermissions();
    if (!self)
        co_return;
    if (!granted) {
        emit permissionsRefused();
        co_return;
    }
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        emit snackBar(QStringLiteral("Please sign in to join groups"));
        co_return;
    }
    emit roomRequested(room.roomId, *token);
}

void RoomBrowserController::showPreview(QList<VideoRoom> rooms, bool searching)
{
    m_results = std::move(rooms);
    m_hasSearched = true;
    m_searching = searching;
    emit changed();
}
