#include "tools/fake-backend/call_area.h"

#include "packages/core/clock/clock.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/video_room_area.h"

FAKE_BACKEND_AREA(CallArea);

namespace {

using Json = nlohmann::ordered_json;

FakeResponse callAreaNotFound()
{
    return FakeRoutes::error(404, QStringLiteral("Call not found"));
}

} // namespace

void CallArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    const auto route = [&](const QByteArray& method, const QString& path, FakeRoutes::UserHandler handler) {
        server.on(method, path, FakeRoutes::signedIn(backend, std::move(handler)));
    };
    route("POST", "/call/initiate", [this](const RecordedRequest& r, const Identity& who) { return initiate(r, who); });
    route("GET", "/call/status/{callId}",
        [this](const RecordedRequest& r, const Identity& who) { return status(r, who); });
    route("POST", "/call/answer", [this](const RecordedRequest& r, const Identity& who) { return answer(r, who); });
    route("POST", "/call/decline",
        [this](const RecordedRequest& r, const Identity& who) { return end(r, who, true, "declined"); });
    route("POST", "/call/cancel",
        [this](const RecordedRequest& r, const Identity& who) { return end(r, who, false, "cancelled"); });
}

FakeResponse CallArea::initiate(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QString callee = FakeRoutes::text(body, "callee_user_id");
    const QString type = FakeRoutes::text(body, "call_type");
    if (callee.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("callee_user_id is required"));
    if (type != QLatin1String("video") && type != QLatin1String("audio"))
        return FakeRoutes::error(400, QStringLiteral("call_type must be video or audio"));
    if (callee == who.userId)
        return FakeRoutes::error(400, QStringLiteral("You cannot call yourself"));
    Call call { FakeRoutes::newId("call"), who.userId, callee, type, QStringLiteral("ringing"), QString(),
        Clock::instance().nowMs(), 0 };
    m_calls.insert(call.id, call);
    return FakeResponse::json({ { "call_id", call.id.toStdString() }, { "status", "ringing" },
                                  { "callee_user_id", callee.toStdString() }, { "call_type", type.toStdString() } },
        201);
}

FakeResponse CallArea::status(const RecordedRequest& request, const Identity& who)
{
    Call* call = find(request.params.value(QStringLiteral("callId")));
    if (!call)
        return callAreaNotFound();
    const bool isCaller = call->callerId == who.userId;
    if (!isCaller && call->calleeId != who.userId)
        return FakeRoutes::error(403, QStringLiteral("This is not your call"));
    if (call->status == QLatin1String("ringing")) {
        if (Clock::instance().nowMs() - call->startedMs >= kRingTimeoutMs)
            call->status = QStringLiteral("timed_out");
        else if (isCaller && call->calleeId.startsWith(QLatin1String("partner-"))
            && ++call->callerPolls >= kPollsBeforeScriptedAnswer) {
            if (call->calleeId == QLatin1String(kDecliningPartner))
                call->status = QStringLiteral("declined");
            else
                pickUp(*call);
        }
    }
    Json answer = { { "call_id", call->id.toStdString() }, { "status", call->status.toStdString() } };
    if (call->status == QLatin1String("answered")) {
        answer["room_id"] = call->roomId.toStdString();
        answer["chime_credentials"]
            = m_backend->area<VideoRoomArea>().credentialsFor(call->roomId, who.userId, FakeRoutes::displayName(who));
    }
    return FakeResponse::json(answer);
}

FakeResponse CallArea::answer(const RecordedRequest& request, const Identity& who)
{
    Call* call = find(FakeRoutes::text(request.json(), "call_id"));
    if (!call)
        return callAreaNotFound();
    if (call->calleeId != who.userId)
        return FakeRoutes::error(403, QStringLiteral("Only the person called can answer"));
    if (call->status != QLatin1String("ringing"))
        return FakeRoutes::error(409, QStringLiteral("The call is no longer ringing"));
    pickUp(*call);
    const Json credentials
        = m_backend->area<VideoRoomArea>().credentialsFor(call->roomId, who.userId, FakeRoutes::displayName(who));
    return FakeResponse::json({ { "call_id", call->id.toStdString() }, { "room_id", call->roomId.toStdString() },
        { "chime_credentials", credentials } });
}

FakeResponse CallArea::end(const RecordedRequest& request, const Identity& who, bool byCallee, const char* newStatus)
{
    Call* call = find(FakeRoutes::text(request.json(), "call_id"));
    if (!call)
        return callAreaNotFound();
    if ((byCallee ? call->calleeId : call->callerId) != who.userId)
        return FakeRoutes::error(403, QStringLiteral("This is not your call"));
    if (call->status != QLatin1String("ringing"))
        return FakeRoutes::error(409, QStringLiteral("The call is no longer ringing"));
    call->status = QLatin1String(newStatus);
    return FakeResponse::json({ { "success", true }, { "status", newStatus } });
}

void CallArea::pickUp(Call& call)
{
    call.roomId
        = m_backend->area<VideoRoomArea>().openRoom(QStringLiteral("ONE_ON_ONE"), QString(), call.callerId, false, 2);
    call.status = QStringLiteral("answered");
}

CallArea::Call* CallArea::find(const QString& callId)
{
    const auto it = m_calls.find(callId);
    return it == m_calls.end() ? nullptr : &*it;
}
