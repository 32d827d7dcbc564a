#include "tools/fake-backend/user_preferences_area.h"

#include "tools/fake-backend/fake_routes.h"

FAKE_BACKEND_AREA(UserPreferencesArea);

void UserPreferencesArea::install(FakeBackend& backend)
{
    using namespace FakeRoutes;
    backend.server().on("GET", "/user/preferences",
        signedIn(backend, [this](const RecordedRequest&, const CognitoArea::Identity& identity) {
            return FakeResponse::json({ { "preferences", { { "response_pace_level", paceLevel(identity.userId) } } } });
        }));
    backend.server().on("PUT", "/user/preferences",
        signedIn(backend, [this](const RecordedRequest& request, const CognitoArea::Identity& identity) {
            const Json body = request.json();
            const auto level = body.is_object() ? body.find("response_pace_level") : body.end();
            if (level == body.end() || !level->is_number_integer() || level->get<int>() < 0 || level->get<int>() > 3)
                return error(400, QStringLiteral("response_pace_level must be 0 to 3"));
            m_paceLevels.insert(identity.userId, level->get<int>());
            return FakeResponse::json(
                { { "success", true }, { "preferences", { { "response_pace_level", level->get<int>() } } } });
        }));
}
