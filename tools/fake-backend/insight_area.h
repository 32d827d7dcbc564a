#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Insights of the companion chat, made from each user's stored conversation: GET /getChatHistory
// and GET /getSessionOverview (?session_id=) read one session (its summary a placeholder until
// generate-summary asks for it, and for one read after that, except for seeded sessions, whose
// summary is ready; a session without messages is unknown, 404), GET /my-score the user's score,
// POST /background/generate-summary/{id} and /background/update-analytics/{id} queue work on a
// session (202), and POST /sendUserFeedback keeps the support form's feedback and reports.
class InsightArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    void install(FakeBackend& backend) override;

    // The feedback received, in order, as sent.
    const QList<Json>& feedback() const { return m_feedback; }
    // Sessions whose summary was regenerated.
    const QSet<QString>& regenerated() const { return m_regenerated; }
    // The session's summary and takeaways are ready from the start (seeded history).
    void markSummarised(const QString& sessionId) { m_summarised.insert(sessionId); }

private:
    using Identity = CognitoArea::Identity;

    Json sessionMessages(const Identity& who, const QString& sessionId) const;
    FakeResponse chatHistory(const RecordedRequest& request, const Identity& who) const;
    FakeResponse sessionOverview(const RecordedRequest& request, const Identity& who);
    FakeResponse score(const Identity& who) const;
    FakeResponse queueWork(const RecordedRequest& request, const Identity& who, bool summary);
    FakeResponse sendFeedback(const RecordedRequest& request, const Identity& who);

    FakeBackend* m_backend = nullptr;
    QList<Json> m_feedback;
    QSet<QString> m_regenerated;
    QSet<QString> m_summarised;
    // Overview reads of each session since its summary was last asked for.
    QHash<QString, int> m_readsSinceRequest;
};
