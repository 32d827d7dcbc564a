#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QString>

// One-to-one calls between friends. A call rings until the callee answers or declines, the
// caller cancels, or 45 s pass (then it has timed out). People the fake backend made up (user
// ids starting with "partner-") pick up by themselves after the caller's second status poll, except
// Jonah, who declines then; real accounts answer with their own requests.
class CallArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    static constexpr qint64 kRingTimeoutMs = 45'000;
    static constexpr int kPollsBeforeScriptedAnswer = 2;
    static constexpr auto kDecliningPartner = "partner-jonah";

    void install(FakeBackend& backend) override;

private:
    using Identity = CognitoArea::Identity;

    struct Call {
        QString id;
        QString callerId;
        QString calleeId;
        QString type;
        QString status; // "ringing", "answered", "declined", "cancelled", "timed_out"
        QString roomId;
        qint64 startedMs = 0;
        int callerPolls = 0;
    };

    FakeResponse initiate(const RecordedRequest& request, const Identity& who);
    FakeResponse status(const RecordedRequest& request, const Identity& who);
    FakeResponse answer(const RecordedRequest& request, const Identity& who);
    // Declining (by the callee) and cancelling (by the caller) of a ringing call.
    FakeResponse end(const RecordedRequest& request, const Identity& who, bool byCallee, const char* newStatus);

    // Opens the call's room and marks it answered.
    void pickUp(Call& call);
    Call* find(const QString& callId);

    FakeBackend* m_backend = nullptr;
    QHash<QString, Call> m_calls;
};
