#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QString>

// The in-call coach: GET /coach/usage tells how many of the day's four tips a user has had,
// POST /coach/getTip gives one for the transcript (429 once the four are used), and POST
// /coach/event records when the coach starts and stops listening. Users on a pro or unlimited
// plan have no limit.
class CoachArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kDailyTips = 4;

    void install(FakeBackend& backend) override;

    // The listening events received, in order, with the user's id added.
    const QList<Json>& events() const { return m_events; }

private:
    using Identity = CognitoArea::Identity;

    int tipsUsedToday(const QString& userId) const;
    bool isPro(const QString& userId) const;
    FakeResponse usage(const Identity& who) const;
    FakeResponse tip(const RecordedRequest& request, const Identity& who);
    FakeResponse event(const RecordedRequest& request, const Identity& who);

    QHash<QString, QPair<QString, int>> m_tips; // by user id: the day and the tips given on it
    QList<Json> m_events;
    FakeBackend* m_backend = nullptr;
};
