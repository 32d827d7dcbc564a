#pragma once

#include "app/api/http_client.h"
#include "app/models/chime_credentials.h"
#include "app/models/matchmaking_search.h"
#include "app/models/matchmaking_status.h"
#include "app/models/video_room.h"
#include "app/utils/wire_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// The client of the backend's video endpoints: the one-to-one matchmaking queue, public group
// rooms, the end of a session, shared extensions of group calls and the count of successful
// connections. Every call takes the caller's session token, makes one request and reports
// failure by its result (none, false or an empty list), never by raising. The class holds no
// state: its calls are static, so an instance may go while a call runs.
class VideoChatApi {
public:
    // ---- matchmaking queue ----

    // The queue status after joining. A join refused with 403 gives the status the client makes
    // for it: "SOLO_UNAVAILABLE" for "solo_matching_unavailable", "RESTRICTED" for any other or no
    // error (the caller must not wait for a match then); 409, queued elsewhere, gives
    // "ALREADY_IN_QUEUE". A 403 whose body is no object and any other refusal are a failure: none.
    // Offline after a second check 500 ms later: the toast "No Internet Connection" and none.
    static QCoro::Task<std::optional<MatchmakingStatus>> joinMatchmaking(
        QString token, QStringList interests, MatchmakingJoinOptions options = {});
    static QCoro::Task<std::optional<MatchmakingStatus>> getMatchmakingStatus(QString token);
    // Leave reasons: "user_cancelled", "screen_disposed", "idle_kicked".
    static QCoro::Task<bool> leaveMatchmaking(std::optional<QString> queueSessionId, QString reason, QString token);
    // response: "accept", "decline" or "peep". The answer's object; a refusal for the day's peek
    // limit or the rate (429) or a conflict (409) gives an object whose "status" says which,
    // followed by the answer's own keys.
    static QCoro::Task<std::optional<Json>> respondToMatch(
        QString response, QString roomId, QString token, std::optional<QString> idempotencyKey = std::nullopt);
    // "partner_peeped", "partner_accepted", "partner_declined", ...
    static QCoro::Task<std::optional<Json>> matchPreviewStatus(QString roomId, QString token);
    // "chime_credentials", ...
    static QCoro::Task<std::optional<Json>> peepSubscribe(QString roomId, QString token);
    // Sent even offline: fails like any other request.
    static QCoro::Task<std::optional<qint64>> getSuccessfulConnectionCount(QString token);

    // ---- rooms, sessions and extensions ----

    // Up to 30 public rooms; an empty list offline (nothing is sent) and for any failure (an error is
    // logged as "Search rooms error: ").
    static QCoro::Task<QList<VideoRoom>> searchRooms(QString query, QString token);
    // The last 20 rooms of the user; an empty list for any failure.
    static QCoro::Task<QList<VideoRoom>> getVideoHistory(QString token);
    // The same rooms, but none when they could not be read (offline, a refusal, an unreadable
    // answer), so a failed load is told apart from an empty history.
    static QCoro::Task<std::optional<QList<VideoRoom>>> loadVideoHistory(QString token);
    static QCoro::Task<std::optional<VideoRoom>> getRoomDetails(QString roomId, QString token);
    // A public group room of up to 50; failures are shown as toasts.
    static QCoro::Task<std::optional<VideoRoom>> createRoom(QString roomName, QString token);
    // The meeting credentials of the room; failures are shown as toasts.
    static QCoro::Task<std::optional<ChimeCredentials>> joinRoom(QString roomId, QString token);
    static QCoro::Task<bool> leaveRoom(QString roomId, QString token);
    static QCoro::Task<std::optional<Json>> endSession(qint64 durationSeconds, QString roomId, QString token);
    static QCoro::Task<std::optional<Json>> getGroupExtensionStatus(QString roomId, QString token);
    // "extension_granted", ...; failures are shown as toasts.
    static QCoro::Task<std::optional<Json>> requestGroupExtension(
        QString coverScope, QString extensionType, QString productCode, QString roomId, QString token);

    // The join's body in the backend's key order.
    static Json joinMatchmakingBody(const QStringList& interests, const MatchmakingJoinOptions& options);

private:
    // The status the client makes for a refused join, or none when the refusal is a failure.
    static std::optional<MatchmakingStatus> refusedJoinStatus(const HttpResponse& response);
    // The answer to a 429 or 409 of respondToMatch.
    static Json refusedResponse(const HttpResponse& response);
};
