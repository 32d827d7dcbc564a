#pragma once

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>

// Friends and paid friend requests. A request waits for its receiver kExpiryHours, then expires;
// cancelling one ends it as declined. Senders have a weekly allowance that follows their
// subscription (5 a week without one). Made-up people accept a request the next time its sender
// looks (status, requests or friends). Every user starts as Maya's friend, with a request from
// Jonah waiting.
//
// GET /friends, DELETE /friends/{userId}, GET /friend-requests, GET /friend-request/status/{userId},
// POST /friend-request/send, POST /friend-request/{accept|decline|cancel}/{requestId}.
class FriendArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    static constexpr qint64 kExpiryHours = 72;
    static constexpr qint64 kAmountCents = 500;
    static constexpr auto kSeedFriend = "partner-maya";
    static constexpr auto kSeedRequester = "partner-jonah";

    void install(FakeBackend& backend) override;

    bool areFriends(const QString& a, const QString& b) const;

private:
    using Identity = CognitoArea::Identity;

    struct Request {
        QString id;
        QString fromUserId;
        QString toUserId;
        QString status; // "pending", "accepted", "declined", "expired"
        IsoDateTime createdAt;
        IsoDateTime expiresAt;
        std::optional<IsoDateTime> respondedAt;
    };

    FakeResponse friends(const Identity& who);
    FakeResponse removeFriend(const RecordedRequest& request, const Identity& who);
    FakeResponse pending(const Identity& who);
    FakeResponse status(const RecordedRequest& request, const Identity& who);
    FakeResponse send(const RecordedRequest& request, const Identity& who);
    FakeResponse answer(const RecordedRequest& request, const Identity& who, const char* action);

    // Seeds a new user, expires overdue requests and lets made-up people accept theirs.
    void catchUp(const Identity& who);
    void befriend(const QString& a, const QString& b);
    Request& open(const QString& fromUserId, const QString& toUserId);
    int sentThisWeek(const QString& userId) const;
    // The user's weekly allowance; -1 without a limit.
    int weeklyLimit(const QString& userId) const;
    Json requestJson(const Request& request) const;

    FakeBackend* m_backend = nullptr;
    std::map<QString, Request> m_requests; // by id
    std::map<QString, QSet<QString>> m_friends; // by user id
    QSet<QString> m_seeded;
};
