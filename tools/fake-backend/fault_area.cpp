#include "tools/fake-backend/fault_area.h"

#include "packages/core/clock/clock.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/messaging_socket_area.h"

FAKE_BACKEND_AREA(FaultArea);

namespace {

void faultLog(const QString& line)
{
    qInfo().noquote() << "[faults] " + line;
}

qint64 faultMs(const RecordedRequest& request)
{
    return request.queryValue(QStringLiteral("seconds")).toLongLong() * 1000;
}

} // namespace

void FaultArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    // The server listens on the loopback address only: these are for the developer's own curl.
    server.on("POST", "/dev/faults/hang", [this](const RecordedRequest& r) {
        const qint64 ms = faultMs(r);
        // Held from the next request on: this one is answered.
        hang(ms);
        return FakeResponse::json({ { "hanging_ms", ms } });
    });
    server.on("POST", "/dev/faults/refuse", [this](const RecordedRequest& r) {
        const qint64 ms = faultMs(r);
        // After this answer has gone out.
        Clock::instance().schedule(0, &m_context, [this, ms] { refuse(ms); });
        return FakeResponse::json({ { "refusing_ms", ms } });
    });
    server.on("POST", "/dev/faults/status", [this](const RecordedRequest& r) {
        const int code = r.queryValue(QStringLiteral("code")).toInt();
        const int status = code >= 100 && code <= 599 ? code : 500;
        const qint64 ms = faultMs(r);
        Clock::instance().schedule(0, &m_context,
            [this, status, ms] { answerEverything(FakeResponse::reply(status, QByteArrayLiteral("{}")), ms); });
        return FakeResponse::json({ { "status", status }, { "answering_ms", ms } });
    });
    server.on("POST", "/dev/faults/garbage", [this](const RecordedRequest& r) {
        const qint64 ms = faultMs(r);
        Clock::instance().schedule(0, &m_context,
            [this, ms] { answerEverything(FakeResponse::text("<html>\x01 not json", 200, "application/json"), ms); });
        return FakeResponse::json({ { "garbage_ms", ms } });
    });
    server.on("POST", "/dev/faults/unauthorized", [this](const RecordedRequest& r) {
        const QString token = r.queryValue(QStringLiteral("token"));
        refuseTokens(token.isEmpty() ? std::nullopt : std::optional<QString>(token));
        return FakeResponse::json({ { "refused", token.isEmpty() ? "every token issued so far" : "the token" } });
    });
    server.on("POST", "/dev/faults/drop-sockets", [this](const RecordedRequest& r) {
        dropSockets(faultMs(r));
        return FakeResponse::json({ { "dropped", true } });
    });
}

void FaultArea::endAfter(qint64 ms, quint64& generation, std::function<void()> end)
{
    const quint64 current = ++generation;
    Clock::instance().schedule(std::max<qint64>(ms, 0), &m_context, [&generation, current, end = std::move(end)] {
        if (generation == current)
            end();
    });
}

void FaultArea::hang(qint64 ms)
{
    faultLog(QStringLiteral("hanging for %1 ms").arg(ms));
    m_backend->server().hold();
    endAfter(ms, m_hangGeneration, [this] {
        faultLog(QStringLiteral("awake"));
        m_backend->server().release();
    });
}

bool FaultArea::isHanging() const
{
    return m_backend && m_backend->server().isHeld();
}

void FaultArea::refuse(qint64 ms)
{
    faultLog(QStringLiteral("refusing connections for %1 ms").arg(ms));
    m_backend->server().setRefusing(true);
    endAfter(ms, m_refuseGeneration, [this] {
        faultLog(QStringLiteral("listening again"));
        m_backend->server().setRefusing(false);
    });
}

void FaultArea::answerEverything(const FakeResponse& response, qint64 ms)
{
    static const QString kEverything = QStringLiteral("/*");
    faultLog(QStringLiteral("answering every request with status %1 for %2 ms").arg(response.status).arg(ms));
    FakeHttpServer& server = m_backend->server();
    server.removeRoutes(kEverything);
    // Added last, so it wins over every other route.
    server.on("*", kEverything, response);
    endAfter(ms, m_answerGeneration, [this] {
        faultLog(QStringLiteral("answering as usual"));
        m_backend->server().removeRoutes(kEverything);
    });
}

void FaultArea::refuseTokens(const std::optional<QString>& idToken)
{
    faultLog(idToken ? QStringLiteral("refusing one ID token") : QStringLiteral("refusing every ID token so far"));
    m_backend->area<CognitoArea>().refuseIdTokens(idToken);
}

void FaultArea::dropSockets(qint64 ms)
{
    MessagingSocketArea& sockets = m_backend->area<MessagingSocketArea>();
    sockets.setOutage(ms > 0);
    faultLog(QStringLiteral("dropped %1 socket(s)").arg(sockets.cut()));
    endAfter(ms, m_socketGeneration, [&sockets] { sockets.setOutage(false); });
}
