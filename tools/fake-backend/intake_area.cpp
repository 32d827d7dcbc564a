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
}

void IntakeArea::setAnswer(const QString& userId, const QString& key, const QString& answer)
{
    Json& answers = m_answers[userId];
    if (!answers.is_object())
        answers = Json::object();
    answers[key.toStdString()] = answer;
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
