#include "tools/fake-backend/matching_signals_area.h"

#include "packages/core/clock/clock.h"
#include "tools/fake-backend/fake_routes.h"

#include <array>

FAKE_BACKEND_AREA(MatchingSignalsArea);

namespace {

using Json = nlohmann::ordered_json;

// Every signal the profile keeps, in the order it answers them.
constexpr std::array kKeys { "vibe_preference", "life_stage", "faith_journey", "church_place_id", "denomination",
    "city" };

constexpr std::array kHeartTexts {
    "Someone out there is hoping to meet you today.",
    "Every conversation is a small act of courage.",
    "Be the kind of company you would like to find.",
};

} // namespace

void MatchingSignalsArea::install(FakeBackend& backend)
{
    FakeHttpServer& server = backend.server();
    server.on("GET", "/profile/onboarding-signals",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest&, const CognitoArea::Identity& who) {
            return FakeResponse::json(signalsOf(who.userId));
        }));
    server.on("POST", "/profile/onboarding-signals",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const CognitoArea::Identity& who) { return update(r, who); }));
    server.on("GET", "/heart", FakeRoutes::signedIn(backend, [](const RecordedRequest&, const CognitoArea::Identity&) {
        const qint64 day = Clock::instance().now().date().toJulianDay();
        return FakeResponse::json({ { "text", kHeartTexts[std::size_t(day) % kHeartTexts.size()] } });
    }));
}

MatchingSignalsArea::Json MatchingSignalsArea::signalsOf(const QString& userId) const
{
    const Json stored = m_signals.value(userId, Json::object());
    Json answer = Json::object();
    for (const char* key : kKeys)
        answer[key] = stored.contains(key) ? stored[key] : Json(nullptr);
    return answer;
}

FakeResponse MatchingSignalsArea::update(const RecordedRequest& request, const CognitoArea::Identity& who)
{
    const Json body = request.json();
    if (!body.is_object() || body.empty())
        return FakeRoutes::error(400, QStringLiteral("No signals given"));
    Json& stored = m_signals[who.userId];
    if (!stored.is_object())
        stored = Json::object();
    for (const auto& [key, value] : body.items()) {
        const bool known = std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
        if (!known || !value.is_string())
            return FakeRoutes::error(
                400, QStringLiteral("Unknown or invalid signal: %1").arg(QString::fromStdString(key)));
    }
    for (const auto& [key, value] : body.items())
        stored[key] = value;
    return FakeResponse::json({ { "success", true }, { "signals", signalsOf(who.userId) } });
}
