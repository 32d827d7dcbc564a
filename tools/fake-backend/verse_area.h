#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QList>
#include <QString>

// The verse of the day: GET /verse/personalized picks one of a few verses for the user and the
// day, GET /verse/explain?verse_id= explains it, and POST /verse/feedback keeps the user's
// "helpful" or "not_for_me".
class VerseArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    void install(FakeBackend& backend) override;

    // The feedback received, in order, with the user's id added.
    const QList<Json>& feedback() const { return m_feedback; }

private:
    using Identity = CognitoArea::Identity;

    FakeResponse personalized(const Identity& who) const;
    FakeResponse explain(const RecordedRequest& request) const;
    FakeResponse giveFeedback(const RecordedRequest& request, const Identity& who);

    QList<Json> m_feedback;
};
