/*
 * Makes the match history's test data and turns it into answers of the fake HTTP server. Rooms are
 * built as models and serialised by their own toJson(), while clips, friends and requests are
 * written directly as JSON. serveHistory() registers the four answers of the history's load; clips
 * are not among them, so a test wraps them with clipsJson() and serves them itself. Times are
 * fixed, which keeps results independent of the day of the run.
 */
#pragma once

#include "app/models/clip_item.h"
#include "app/models/video_room.h"
#include "tests/results/results_fixture.h"

#include <QStringList>

// Past calls and their clips as the backend answers them, for the match history tests.
namespace HistoryFixture {

// A time on the virtual clock's day, minutes after 09:00 UTC of 2026-01-15.
inline IsoDateTime at(qint64 minutes)
{
    // Counts in microseconds: at(1) adds 60,000,000 to the base and gives 09:01. Negative minutes
    // give times before 09:00.
    const qint64 base = IsoDateTime::parse(QStringLiteral("2026-01-15T09:00:00Z"))->microsecondsSinceEpoch();
    return IsoDateTime::fromMicrosecondsSinceEpoch(base + minutes * 60'000'000LL);
}

inline VideoParticipant person(const QString& id, std::optional<QString> name = std::nullopt)
{
    VideoParticipant p;
    p.userId = id;
    p.username = std::move(name);
    p.joinedAt = at(0);
    return p;
}

// A room that started at startMinute and lasted seconds (none: not ended), with me and the others.
inline VideoRoom room(
    const QString& id, qint64 startMinute, std::optional<qint64> seconds, QList<VideoParticipant> people)
{
    VideoRoom r;
    r.roomId = id;
    r.roomType = QStringLiteral("ONE_ON_ONE");
    r.createdAt = at(startMinute);
    r.startedAt = at(startMinute);
    // Without seconds endedAt stays empty. With startMinute 10 and seconds 90 the call ends at
    // 09:11:30; the sum is made in microseconds because at() takes whole minutes only.
    if (seconds)
        r.endedAt
            = IsoDateTime::fromMicrosecondsSinceEpoch(r.startedAt->microsecondsSinceEpoch() + *seconds * 1'000'000);
    // Nobody is added here, so a test that needs the signed-in user in the call has to list that
    // person too.
    r.participants = std::move(people);
    return r;
}

inline QByteArray historyJson(const QList<VideoRoom>& rooms)
{
    // Starting from an array makes an empty list come out as [] and not as null.
    Json list = Json::array();
    for (const VideoRoom& r : rooms)
        list.push_back(r.toJson());
    return QByteArray::fromStdString(Json { { "rooms", list } }.dump());
}

inline Json clipJson(const QString& id, const QString& render, const QString& consent = QStringLiteral("approved"),
    const QString& partner = QStringLiteral("partner-ann"), std::optional<QString> video = std::nullopt)
{
    Json clip = { { "clip_id", id }, { "room_id", "room-1" }, { "creator_user_id", "creator" },
        { "partner_user_id", partner }, { "caption_text", "A moment" }, { "category", "funny" }, { "duration_s", 12.7 },
        { "consent_status", consent }, { "render_status", render } };
    // No video leaves the key out altogether, while an empty string is written as an empty
    // address; the two cases are told apart by the clip tests.
    if (video)
        clip["video_url"] = *video;
    return clip;
}

inline QByteArray clipsJson(const QList<Json>& clips)
{
    Json list = Json::array();
    for (const Json& c : clips)
        list.push_back(c);
    return QByteArray::fromStdString(Json { { "clips", list } }.dump());
}

} // namespace HistoryFixture

namespace HistoryFixture {

inline Json friendJson(const QString& userId)
{
    return { { "user_id", userId }, { "first_name", "F" }, { "created_at", "2026-01-10T10:00:00Z" } };
}

inline Json requestJson(const QString& from, const QString& to, const QString& status = QStringLiteral("pending"))
{
    // The id is joined from both users, so a request from a to b is "fr-ab" whatever its status.
    // Two requests in one list need different pairs to have different ids. The request runs for
    // exactly 24 hours from its creation.
    return { { "request_id", "fr-" + from + to }, { "from_user_id", from }, { "from_user_name", "From" },
        { "to_user_id", to }, { "status", status }, { "created_at", "2026-01-15T10:00:00Z" },
        { "expires_at", "2026-01-16T10:00:00Z" } };
}

// The answers of the history's load: blocked ids, friends, requests and the rooms.
inline void serveHistory(FakeHttpServer& server, const QList<VideoRoom>& rooms, const QStringList& blocked = {},
    const QStringList& friends = {}, const QList<Json>& sent = {}, const QList<Json>& received = {})
{
    Json friendList = Json::array();
    for (const QString& id : friends)
        friendList.push_back(friendJson(id));
    Json blockedList = Json::array();
    for (const QString& id : blocked)
        blockedList.push_back(id);
    Json sentList = Json::array();
    for (const Json& request : sent)
        sentList.push_back(request);
    Json receivedList = Json::array();
    for (const Json& request : received)
        receivedList.push_back(request);
    server.on("GET", "/getBlockedUserIDs", FakeResponse::json({ { "blocked_user_ids", blockedList } }));
    server.on("GET", "/friends", FakeResponse::json({ { "friends", friendList } }));
    server.on("GET", "/friend-requests", FakeResponse::json({ { "sent", sentList }, { "received", receivedList } }));
    // The rooms are already serialised bytes, hence rawJson(); the other three answers are passed
    // as Json.
    server.on("GET", "/video/history", FakeResponse::rawJson(historyJson(rooms)));
}

} // namespace HistoryFixture
