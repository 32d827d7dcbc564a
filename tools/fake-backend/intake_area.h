#pragma once

#include "tools/fake-backend/fake_backend.h"

#include "app/utils/wire_json.h"

#include <QHash>
#include <QString>

// The intake answers of each user: GET /getIntake?user_id= answers the signed-in user's stored
// answers (every key, null when unanswered) and how many of the questions are answered; PUT
// /updateIntake stores the answers it is given.
class IntakeArea : public FakeBackendArea {
public:
    static constexpr int kQuestionCount = 18;

    void install(FakeBackend& backend) override;

    // Stores answer under key (one of the intake's keys) for userId.
    void setAnswer(const QString& userId, const QString& key, const QString& answer);

private:
    FakeResponse getIntake(const RecordedRequest& request, const QString& userId) const;
    FakeResponse updateIntake(const RecordedRequest& request, const QString& userId);

    QHash<QString, Json> m_answers; // by user id
};
