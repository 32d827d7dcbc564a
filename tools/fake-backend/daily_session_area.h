#pragma once

#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QString>

// The daily chat session: POST /createDailySession opens (or returns) today's session of a user,
// GET /getActiveSession?user_id= answers it, GET /getPastSessions?user_id= lists the sessions the
// user talked in, newest first. All want a bearer token.
class DailySessionArea : public FakeBackendArea {
public:
    void install(FakeBackend& backend) override;

    // The active session of userId as the backend answers it, or null.
    nlohmann::ordered_json activeSession(const QString& userId) const;
    // Notes that userId talked in sessionId now; the first message of a session becomes its title.
    void recordMessage(const QString& userId, const QString& sessionId, const QString& message);

private:
    struct PastSession {
        QString sessionId;
        QString title;
        QString lastMessageAt; // ISO-8601, UTC
    };

    FakeResponse createDailySession(const RecordedRequest& request);
    FakeResponse getActiveSession(const RecordedRequest& request) const;
    FakeResponse getPastSessions(const RecordedRequest& request) const;

    QHash<QString, nlohmann::ordered_json> m_sessions; // by user id
    QHash<QString, QList<PastSession>> m_pastSessions; // by user id, oldest first
};
