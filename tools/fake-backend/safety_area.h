#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Safety: reports of users, the moderation of video frames and the feedback after a call. Every
// frame passes as safe; an account that has been restricted gets its removal verdict (403) and
// cannot join the matchmaking queue. A user reports another once per room and gives the final
// feedback of a room once. The suspended test account is banned for three days from its first
// ban check, the banned one for good.
class SafetyArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kMaxStrikes = 3;

    void install(FakeBackend& backend) override;

    // Removes the account from video chats (as strikes would).
    void restrict(const QString& userId);
    bool isRestricted(const QString& userId) const;
    // The reports received, in order, as sent with the reporter's id added.
    const QList<Json>& reports() const { return m_reports; }
    int framesAnalysed() const { return m_framesAnalysed; }

private:
    using Identity = CognitoArea::Identity;

    FakeResponse report(const RecordedRequest& request, const Identity& who);
    FakeResponse analyzeFrame(const RecordedRequest& request, const Identity& who);
    FakeResponse feedback(const RecordedRequest& request, const Identity& who);
    FakeResponse banStatus(const Identity& who);

    QSet<QString> m_restricted;
    QList<Json> m_reports;
    QSet<QString> m_reported; // reporter, reported user and room
    QSet<QString> m_finalFeedback; // user and room
    int m_framesAnalysed = 0;
    QHash<QString, QString> m_suspensionEnds; // user id → ISO-8601 end
};
