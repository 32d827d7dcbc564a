#pragma once

#include "tools/fake-backend/fake_backend.h"

#include "app/utils/wire_json.h"

#include <QSet>
#include <QString>

#include <map>

// The user's account record and what hangs on it: the profile (made on the user's first signed-in
// request, filled by user creation and updates), the handle with its 30-day change cooldown, bio
// suggestions, handle search, contacts found by verified phone number, blocked users, and the
// account lookup before sign-in, which answers from the user pool's accounts.
//
// GET /getUserInfo, GET /getUserId, PATCH /createUser, PATCH /createUserWithTimezone,
// PUT|PATCH /updateUserInfo, GET /handle/check, PATCH /handle/set, POST /handle/auto-generate,
// GET /handle/search,
// POST /user/generateBio, POST /contacts/lookup, GET /getBlockedUserIDs, POST /blockUser,
// POST /checkUserExists (no token).
class AccountArea : public FakeBackendArea {
public:
    static constexpr int kHandleCooldownDays = 30;
    // Handle checks a user may make in a minute; more are answered 429.
    static constexpr int kHandleChecksPerMinute = 20;

    void install(FakeBackend& backend) override;

    // The profile of a user, made with the e-mail address when it does not exist yet.
    Json& profileOf(const QString& userId, const QString& email);
    // The profile of userId; nullptr when there is none.
    Json* findProfile(const QString& userId);
    // The user whose join code is code (any case); empty when none.
    QString userOfJoinCode(const QString& code) const;
    // The user whose verified phone number is phoneNumber, other than exceptUserId; empty when none.
    QString userOfVerifiedPhone(const QString& phoneNumber, const QString& exceptUserId = {}) const;

private:
    FakeResponse getUserInfo(const RecordedRequest& request);
    FakeResponse getUserId(const RecordedRequest& request);
    FakeResponse createUser(const RecordedRequest& request, bool withTimezone);
    FakeResponse updateUserInfo(const RecordedRequest& request);
    FakeResponse checkHandle(const RecordedRequest& request);
    FakeResponse setHandle(const RecordedRequest& request);
    FakeResponse autoGenerateHandle(const RecordedRequest& request);
    FakeResponse searchHandles(const RecordedRequest& request);
    FakeResponse generateBio(const RecordedRequest& request);
    FakeResponse lookupContacts(const RecordedRequest& request);
    FakeResponse getBlockedUserIds(const RecordedRequest& request);
    FakeResponse blockUser(const RecordedRequest& request);
    FakeResponse checkUserExists(const RecordedRequest& request) const;

    // The caller's profile (made on first use), or nullptr for a request without a valid token.
    Json* callerProfile(const RecordedRequest& request);
    // The user of the handle (lower-case); empty when it is free.
    QString ownerOfHandle(const QString& handle) const;

    FakeBackend* m_backend = nullptr;
    std::map<QString, Json> m_profiles; // by user id
    std::map<QString, QSet<QString>> m_blocked; // user id → the users they blocked
    std::map<QString, QList<qint64>> m_handleChecks; // user id → times of the last minute's checks (ms)
};
