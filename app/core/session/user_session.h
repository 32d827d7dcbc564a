#pragma once

#include "app/platform/auth_results.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The signed-in user's session, owned here and nowhere else: the session token (a secret, kept
// in the secure key store and in memory, never in plain preferences), the user id and the
// premium flag. Screens and services ask it for the token and the user id; the chat module reads
// the held values synchronously. It asks the authentication client for the session once even
// when several callers ask at the same time, and says changed() when the token or the id change.
class UserSession : public QObject {
    Q_OBJECT
public:
    static UserSession& instance();

    // Loads the stored token into memory. Every token read waits for it, so an early reader never
    // sees "no token" by mistake; the start-up runs it first.
    QCoro::Task<> loadStoredToken();
    // The start-up: the stored token, then the current token and user id.
    QCoro::Task<> load();

    // The ID token of a signed-in session (stored when it changed), else the stored token.
    QCoro::Task<std::optional<QString>> token();
    // The "sub" of a signed-in session's ID token (stored when it differs), else the stored id.
    QCoro::Task<std::optional<QString>> userId();
    // The client's session, renewed even when still valid when forceRefresh is set; callers
    // asking while one fetch runs share it. Raises what the client raises.
    QCoro::Task<AuthSession> fetchSession(bool forceRefresh);

    // Stores the token (none removes it); complete once the secure store holds it, so a sign-in
    // survives an exit right after it.
    QCoro::Task<> saveToken(std::optional<QString> token);
    void saveUserId(const QString& userId);
    // Sign-out: the token leaves memory and the secure store, then the previous user's own keys
    // are removed from the preferences (Preferences::clearAll) and the user's caches from the
    // disk. When a secure store could not remove what it held, the user is told (AppNotices).
    QCoro::Task<> signOut();

    // What is held now, without asking anyone.
    std::optional<QString> heldToken() const;
    std::optional<QString> heldUserId() const;
    bool isPremium() const;

signals:
    void changed();
    // After a sign-out: what the previous user left on this machine goes too.
    void signedOut();

private:
    UserSession() = default;

    QCoro::Task<std::optional<QString>> storedToken();
    // Sets the token in memory at once and hands it to the secure store; the task ends when the
    // store has it.
    QCoro::Task<> storeToken(std::optional<QString> token);

    struct Fetch;

    std::optional<QString> m_token;
    bool m_tokenLoaded = false;
    quint64 m_tokenVersion = 0;
    // The fetch of the client's session under way, one for each kind (plain, forced).
    std::shared_ptr<Fetch> m_fetches[2];
};
