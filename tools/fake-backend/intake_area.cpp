#include "tools/fake-backend/intake_area.h"

#include "tools/fake-backend/fake_routes.h"

FAKE_BACKEND_AREA(IntakeArea);

namespace {

const QStringList& intakeKeys()
{
    static const QStringList keys = { "gender", "symptoms", "self_harm", "past_therapy_experience",
        "current_past_diagnoses", "medications", "family_mental_history", "trauma_history", "coping_strategies",
        "support_system", "sleep_appetite_energy", "current_therapy_motive", "substance_use", "nationality", "religion",
        "dob", "ethnicity", "physical_activity" };
    return keys;
}

} // namespace

void IntakeArea::install(FakeBackend& backend)
{
    backend.server().on("GET", "/getIntake",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const CognitoArea::Identity& identity) {
            return getIntake(r, identity.userId);
        }));
    backend.server().on("PUT", "/updateIntake",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const CognitoArea::Identity& identity) {
            return updateIntake(r, identity.userId);
        }));
}

void IntakeArea::setAnswer(const QString& userId, const QString& key, const QString& answer)
{
    Json& answers = m_answers[userId];
    if (!answers.is_object())
        answers = Json::object();
    answers[key.toStdString()] = answer;
}

FakeResponse IntakeArea::updateIntake(const RecordedRequest& request, const QString& userId)
{
    const Json body = Json::parse(request.body.constData(), nullptr, false);
    if (!body.is_object())
        return FakeRoutes::error(400, QStringLiteral("Invalid JSON body"));
    const QString named = FakeRoutes::text(body, "user_id");
    if (!named.isEmpty() && named != userId)
        return FakeRoutes::error(403, QStringLiteral("You can only update your own intake"));
    // A null or empty answer leaves the stored one as it is: the questionnaire sends only what it
    // asked this time.
    for (const QString& key : intakeKeys()) {
        const QString answer = FakeRoutes::text(body, key.toUtf8().constData());
        if (!answer.isEmpty())
            setAnswer(userId, key, answer);
    }
    return FakeResponse::json(
        { { "message", "Intake updated successfully" }, { "user_id", userId }, { "status", "true" } });
}

FakeResponse IntakeArea::getIntake(const RecordedRequest& request, const QString& userId) const
{
    const QString asked = request.queryValue(QStringLiteral("user_id"));
    if (!asked.isEmpty() && asked != userId)
        return FakeRoutes::error(403, QStringLiteral("You can only read your own intake"));
    const Json stored = m_answers.value(userId, Json::object());
    Json data = Json::object();
    int completed = 0;
    for (const QString& key : intakeKeys()) {
        const QString answer = FakeRoutes::text(stored, key.toUtf8().constData());
        data[key.toStdString()] = answer.isEmpty() ? Json(nullptr) : Json(answer);
        completed += answer.isEmpty() ? 0 : 1;
    }
    return FakeResponse::json({ { "message", "Intake retrieved" }, { "intake_data", data },
        { "progress", { { "completed", completed }, { "total", kQuestionCount } } } });
}
