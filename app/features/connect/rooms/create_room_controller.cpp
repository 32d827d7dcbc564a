/*
 * Checks a group name, creates the room through the API and keeps the code, link and id derived
 * from the result. create() runs as a coroutine: validation, then the session token, then the
 * request, with m_creating held from the first wait until success or failure. Views follow through
 * changed(), while refusals and errors go out as snackBar() texts. After both waits the object may
 * be gone, so members are touched only once that has been checked.
 */
#include "app/features/connect/rooms/create_room_controller.h"

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/services/api/video_chat_api.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

#include <exception>

namespace {

const char kFailed[] = "Failed to create group. Please try again.";

} // namespace

CreateRoomController::CreateRoomController(QObject* parent)
    : QObject(parent)
{
}

QString CreateRoomController::nameProblem(const QString& trimmedName)
{
    if (trimmedName.isEmpty())
        return QStringLiteral("Please enter a group name");
    if (trimmedName.size() < kMinNameLength)
        return QStringLiteral("Group name must be at least 3 characters");
    // A name of exactly 50 is accepted all the same.
    if (trimmedName.size() > kMaxNameLength)
        return QStringLiteral("Group name must be less than 50 characters");
    return {};
}

QString CreateRoomController::codeFor(const QString& roomId)
{
    // An id "ab12cd34ef" gives "AB12CD34"; an id shorter than eight characters is used whole.
    return roomId.left(kCodeLength).toUpper();
}

QString CreateRoomController::linkFor(const QString& roomId)
{
    // Encoding keeps the id one path segment: "a/b" becomes "a%2Fb".
    return EnvConfig::websiteUrl() + QStringLiteral("/room/") + QString::fromLatin1(QUrl::toPercentEncoding(roomId));
}

QString CreateRoomController::shareSubject()
{
    return QStringLiteral("Join my Talvio group");
}

QString CreateRoomController::shareText(const QString& groupName, const QString& link, const QString& code)
{
    // One arg() call with all three texts replaces the markers in a single pass, so a group name
    // that contains "%2" is left as typed.
    return QStringLiteral("Join my group \"%1\" on Talvio!\n\n%2\n\nGroup code: %3").arg(groupName, link, code);
}

QString CreateRoomController::setupUrl()
{
    return EnvConfig::websiteUrl() + QStringLiteral("/setup/");
}

QString CreateRoomController::learnMoreText()
{
    return QStringLiteral("Learn more at ") + EnvConfig::webDomain() + QStringLiteral("/setup");
}

QCoro::Task<> CreateRoomController::create(QString fieldText)
{
    // A second press during a running creation ends here, so it cannot create a second room.
    if (m_creating)
        co_return;
    const QString name = fieldText.trimmed();
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        emit snackBar(problem);
        co_return;
    }
    // Set before the first wait, since other events can call create() while this one is suspended.
    m_creating = true;
    emit changed();
    QPointer<CreateRoomController> self(this);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        if (!token || token->isEmpty()) {
            m_creating = false;
            emit changed();
            emit snackBar(QStringLiteral("Please sign in to create a group"));
            co_return;
        }
        const std::optional<VideoRoom> room = co_await VideoChatApi::createRoom(name, *token);
        if (!self)
            co_return;
        if (!room) {
            fail();
            co_return;
        }
        // All three values and the cleared flag are in place before the signals, so their
        // receivers read a finished state.
        m_roomCode = codeFor(room->roomId);
        m_roomLink = linkFor(room->roomId);
        m_roomId = room->roomId;
        m_creating = false;
        emit changed();
        emit created();
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Error creating room: ") + QString::fromUtf8(error.what());
        // The exception may surface after the object has gone; the log line above uses no member.
        if (self)
            fail();
    }
}

void CreateRoomController::showCreated(const QString& roomId)
{
    m_roomCode = codeFor(roomId);
    m_roomLink = linkFor(roomId);
    m_roomId = roomId;
    m_creating = false;
    // created() is not emitted, so this path does not start the success animation.
    emit changed();
}

void CreateRoomController::fail()
{
    m_creating = false;
    emit changed();
    emit snackBar(QString::fromLatin1(kFailed));
}
