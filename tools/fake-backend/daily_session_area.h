#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The daily chat session: POST /createDailySession opens (or returns) today's session of a user,
// GET /getActiveSession?user_id= answers it; both want a bearer token. GET /getPastSessions?user_id=
// lists the sessions the user talked in, newest first, and GET /getCurrentStreak?user_id= counts the
// days in a row on which the user talked; both answer the signed-in user only. The demo account
// starts with a session on each of the four days before today, with its messages and insights.
class DailySessionArea : public FakeBackendArea {
public:
    void install(FakeBackend& backend) override;

    // The active session of userId as the backend answers it, or null.
    nlohmann::ordered_json activeSession(const QString& userId) const;
    // Notes that userId talked in sessionId now; the first message of a session becomes its title.
    void recordMessage(const QString& userId, const QString& sessionId, const QString& message);
    // Adds a session of userId whose last message was at lastMessageAt (ISO-8601 text), under
    // sessionId (a new one when empty).
    void addPastSession(
        const QString& userId, const QString& lastMessageAt, const QString& title, const QString& sessionId = {});

private:
    struct PastSession {
        QString sessionId;
        QString title;
        QString lastMessageAt; // ISO-8601, UTC
    };

    FakeResponse createDailySession(const RecordedRequest& request);
    FakeResponse getActiveSession(const RecordedRequest& request) const;
    FakeResponse getPastSessions(const RecordedRequest& request, const CognitoArea::Identity& identity);
    FakeResponse getCurrentStreak(const RecordedRequest& request, const CognitoArea::Identity& identity);
    void seedDemoHistory(const CognitoArea::Identity& identity);

    FakeBackend* m_backend = nullptr;
    QHash<QString, nlohmann::ordered_json> m_sessions; // by user id
    QHash<QString, QList<PastSession>> m_pastSessions; // by user id, oldest first
    QSet<QString> m_seeded; // user ids whose demo history is in
};
