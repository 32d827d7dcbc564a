#pragma once

#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QString>

// The user's preferences kept by the service: GET /user/preferences answers
// {"preferences": {"response_pace_level": n}} (2 until set), PUT /user/preferences takes a new
// response_pace_level from 0 to 3 and refuses anything else with 400. Both want a signed-in user.
class UserPreferencesArea : public FakeBackendArea {
public:
    static constexpr int kDefaultPaceLevel = 2;

    void install(FakeBackend& backend) override;

    int paceLevel(const QString& userId) const { return m_paceLevels.value(userId, kDefaultPaceLevel); }

private:
    QHash<QString, int> m_paceLevels; // by user id
};
