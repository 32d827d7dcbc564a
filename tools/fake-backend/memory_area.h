#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QString>

// Long-term memories made from each user's chat: POST /extractMemories turns the user's new chat
// messages into possible memories, POST /getCanonicalMemories lists them with their counts, POST
// /memoryFeedback keeps ("keep"), drops ("reject") or hides ("hide") one, and POST
// /getMemoryGraph links the user to what the kept memories say.
class MemoryArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    void install(FakeBackend& backend) override;

    // Adds a memory for userId, as an extraction would (status "possible" or "active").
    void addMemory(const QString& userId, const QString& summary, const QString& section, const QString& status);

private:
    using Identity = CognitoArea::Identity;

    struct Memory {
        QString key;
        QString summary;
        QString section;
        QString status; // "possible", "active", "hidden" or "rejected"
        QString entity;
        QString firstSeenAt;
        QString lastSeenAt;
        int evidence = 1;
        int updates = 0;
    };

    static Json memoryJson(const Memory& memory);
    FakeResponse extract(const RecordedRequest& request, const Identity& who);
    FakeResponse memories(const RecordedRequest& request, const Identity& who) const;
    FakeResponse feedback(const RecordedRequest& request, const Identity& who);
    FakeResponse graph(const RecordedRequest& request, const Identity& who) const;

    FakeBackend* m_backend = nullptr;
    QHash<QString, QList<Memory>> m_memories; // by user id
    QHash<QString, qsizetype> m_extracted; // by user id: chat messages already read
};
