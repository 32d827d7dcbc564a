#pragma once

#include "app/utils/wire_json.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The app's preferences: the user's e-mail and name, account flags, the app language, a party
// join waiting for sign-in, the cached chat session and the last companion request, and typed
// reads and writes of any key. The session token and the user id belong to UserSession.
//
// Every key lives in the app's one preferences store (SharedPreferences). Reads and writes
// complete at once; a value of the wrong kind raises PreferenceTypeError.
class Preferences {
public:
    static Preferences& instance();

    void saveEmail(const QString& email);
    std::optional<QString> getEmail() const;
    void saveName(const QString& name);
    std::optional<QString> getName() const;
    void saveLoginStatus(bool status);
    bool getLoginStatus() const;
    void saveInTakeStatus(bool status);
    bool getInTakeStatus() const;
    void saveIsPaidUser(bool paid);
    bool getIsPaidUser() const;
    bool getPremiumStatus() const;
    bool getVerifiedStatus() const;
    bool getHasRatedApp() const;
    std::optional<QString> getCommunicationMode() const;

    void saveActiveSession(const QString& sessionJson);
    std::optional<QString> getActiveSession() const;
    void clearActiveSession();

    // The message the chat screen sent last, to send again when its reply never arrived.
    void saveLastApiRequest(const QString& sessionId, const QString& message, const QString& messageIndex);
    // {"sessionId", "message", "messageIndex", "timestamp"} of a request at most 30 whole minutes
    // old; an older one is cleared and none is returned.
    std::optional<QMap<QString, QString>> getLastApiRequest();
    void clearLastApiRequest();

    void saveReferralCode(const QString& code);
    void savePartyJoinId(const QString& partyId);
    void savePartyJoinIntent(const QString& intent);
    void savePartyJoinShareCode(const QString& shareCode);
    std::optional<QString> getAndClearPartyJoinId();
    std::optional<QString> getAndClearPartyJoinIntent();
    std::optional<QString> getAndClearPartyJoinShareCode();
    // Forgets a waiting party join: its id, intent and share code.
    void removePendingPartyJoin();

    void saveTermsAccepted();
    void setTermsAcceptedDate(const QString& date);
    void saveNotificationEnabled(bool enabled);
    void saveNotificationPermissionAsked();
    void saveLanguageCode(const QString& code);
    QString getLanguageCode() const;

    void setString(const QString& key, const QString& value);
    std::optional<QString> getString(const QString& key) const;
    void setBool(const QString& key, bool value);
    std::optional<bool> getBool(const QString& key) const;
    void setInt(const QString& key, qint64 value);
    std::optional<qint64> getInt(const QString& key) const;
    void setStringList(const QString& key, const QStringList& value);
    std::optional<QStringList> getStringList(const QString& key) const;
    void remove(const QString& key);

    // Writes each boolean entry of preferences, in order, under its key; other entries are skipped.
    static void setUserPreferences(const Json& preferences);

    // The sign-out wipe of the preferences: removes the previous user's own keys (kClearedKeys, in
    // that order; the token among them is UserSession's and gone before); everything else stays.
    void clearAll();

    static const QStringList kClearedKeys;

private:
    Preferences() = default;

    std::optional<QString> getAndClear(const QString& key);
};

// The communication mode of the single Preferences instance.
std::optional<QString> getCommunicationMode();
