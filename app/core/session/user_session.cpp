#include "app/core/session/user_session.h"

#include "app/core/async/completion.h"
#include "app/core/notices/app_notices.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/secure_store.h"
#include "app/platform/shared_preferences.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"
#include "app/utils/log_redaction.h"
#include "app/utils/preferences.h"
#include "app/utils/user_cache.h"

namespace {

const QString kSessionTokenKey = QStringLiteral("user_token");
const QString kUserId = QStringLiteral("user_id");
const QString kSignOutIncompleteMessage = QStringLiteral(
    "Signed out, but the system keyring kept your saved sign-in. Talvio removes it at the next start.");

void sessionLog(const QString& line)
{
    qDebug().noquote() << "UserSession: " + line;
}

// The session store's own lines, which carry their tag in the text.
void preferencesLog(const QString& line)
{
    qDebug().noquote() << line;
}

SecureStore* secureStore()
{
    return PluginRegistry::instance().find<SecureStore>();
}

// The "sub" claim of an ID token; none when it has none. Raises JsonFormatError for a payload
// that is not JSON or a "sub" of another kind.
std::optional<QString> subjectOf(const QString& idToken)
{
    const QStringList parts = JwtDecoder::parts(idToken);
    if (parts.isEmpty())
        return std::nullopt;
    const Json payload = JwtDecoder::decodeSegment(parts[1]);
    return JsonReader(payload, QStringLiteral("JWT")).optString("sub");
}

} // namespace

// One fetch of the client's session that several callers wait for.
struct UserSession::Fetch {
    Completion done;
    std::optional<AuthSession> session;
    std::exception_ptr error;
};

UserSession& UserSession::instance()
{
    static auto* session = new UserSession;
    return *session;
}

QCoro::Task<> UserSession::loadStoredToken()
{
    const quint64 version = m_tokenVersion;
    std::optional<QString> stored;
    if (SecureStore* store = secureStore()) {
        try {
            stored = co_await store->read(kSessionTokenKey);
        } catch (...) {
            sessionLog(
                QStringLiteral("the session token could not be read: ") + exceptionText(std::current_exception()));
        }
    }
    // A token written while the read was under way is newer than the stored one.
    if (m_tokenVersion == version && m_token != stored) {
        m_token = stored;
        emit changed();
    }
    m_tokenLoaded = true;
}

QCoro::Task<> UserSession::load()
{
    co_await loadStoredToken();
    co_await token();
    co_await userId();
}

QCoro::Task<AuthSession> UserSession::fetchSession(bool forceRefresh)
{
    std::shared_ptr<Fetch>& slot = m_fetches[forceRefresh ? 1 : 0];
    if (const std::shared_ptr<Fetch> running = slot) {
        co_await running->done;
        if (running->error)
            std::rethrow_exception(running->error);
        const AuthSession shared = *running->session;
        co_return shared;
    }
    const auto fetch = std::make_shared<Fetch>();
    slot = fetch;
    try {
        AuthClientPlugin& client
            = PluginRegistry::instance().require<AuthClientPlugin>(QStringLiteral("fetchAuthSession"));
        fetch->session = co_await client.fetchAuthSession(forceRefresh);
    } catch (...) {
        fetch->error = std::current_exception();
    }
    // The next caller asks afresh; those waiting take this answer.
    if (m_fetches[forceRefresh ? 1 : 0] == fetch)
        m_fetches[forceRefresh ? 1 : 0].reset();
    fetch->done.complete();
    if (fetch->error)
        std::rethrow_exception(fetch->error);
    const AuthSession session = *fetch->session;
    co_return session;
}

QCoro::Task<std::optional<QString>> UserSession::storedToken()
{
    if (!m_tokenLoaded)
        co_await loadStoredToken();
    // A copy: QCoro moves from a non-const lvalue that is co_returned, and this one is a member.
    const std::optional<QString> token = m_token;
    co_return token;
}

QCoro::Task<> UserSession::storeToken(std::optional<QString> token)
{
    const bool differs = m_token != token;
    m_token = token;
    m_tokenLoaded = true;
    ++m_tokenVersion;
    if (differs)
        emit changed();
    SecureStore* store = secureStore();
    if (!store)
        co_return;
    try {
        bool stored = false;
        if (token)
            stored = co_await store->write(kSessionTokenKey, *token);
        else
            stored = co_await store->remove(kSessionTokenKey);
        if (!stored)
            sessionLog(QStringLiteral("the secure store did not take the session token; kept in memory"));
    } catch (...) {
        sessionLog(QStringLiteral("session token not stored: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<std::optional<QString>> UserSession::token()
{
    try {
        const AuthSession session = co_await fetchSession(false);
        if (session.isSignedIn) {
            const QString idToken = session.requireUserPoolTokens().idToken;
            // The secure store is written only when the token changed.
            const std::optional<QString> current = co_await storedToken();
            if (current != idToken)
                co_await storeToken(idToken);
            preferencesLog(QStringLiteral("Preferences: Got fresh token from Cognito"));
            co_return idToken;
        }
    } catch (...) {
        preferencesLog(
            QStringLiteral("Preferences: Cognito token refresh failed: ") + exceptionText(std::current_exception()));
    }
    const std::optional<QString> stored = co_await storedToken();
    co_return stored;
}

QCoro::Task<std::optional<QString>> UserSession::userId()
{
    try {
        const AuthSession session = co_await fetchSession(false);
        if (session.isSignedIn) {
            const std::optional<QString> sub = subjectOf(session.requireUserPoolTokens().idToken);
            if (sub && !sub->isEmpty()) {
                const std::optional<QString> stored = heldUserId();
                if (stored != sub) {
                    preferencesLog(QStringLiteral("Preferences: Syncing userId from Cognito: ")
                        + LogRedaction::identifier(*sub) + QStringLiteral(" (was: ")
                        + (stored ? LogRedaction::identifier(*stored) : QStringLiteral("null")) + QLatin1Char(')'));
                    saveUserId(*sub);
                }
                co_return sub;
            }
        }
    } catch (...) {
        preferencesLog(QStringLiteral("Preferences: Failed to sync userId from Cognito: ")
            + exceptionText(std::current_exception()));
    }
    co_return heldUserId();
}

QCoro::Task<> UserSession::saveToken(std::optional<QString> token)
{
    co_await storeToken(std::move(token));
}

void UserSession::saveUserId(const QString& userId)
{
    if (heldUserId() == userId)
        return;
    SharedPreferences::instance().setString(kUserId, userId);
    emit changed();
}

QCoro::Task<> UserSession::signOut()
{
    co_await storeToken(std::nullopt);
    Preferences::instance().clearAll();
    UserCache::clear();
    // The authentication client's store holds the session that would sign the user back in.
    for (const char* channel : { SecureStore::kChannel, SecureStore::kAuthChannel }) {
        const SecureStore* store = PluginRegistry::instance().find<SecureStore>(QString::fromLatin1(channel));
        if (store && store->hasPendingRemovals()) {
            sessionLog(QStringLiteral("the secure store still holds what the sign-out removes"));
            AppNotices::instance().post(kSignOutIncompleteMessage, AppNotices::Kind::Warning);
            break;
        }
    }
    emit changed();
    emit signedOut();
}

std::optional<QString> UserSession::heldToken() const
{
    return m_token;
}

std::optional<QString> UserSession::heldUserId() const
{
    return SharedPreferences::instance().getString(kUserId);
}

bool UserSession::isPremium() const
{
    return Preferences::instance().getPremiumStatus();
}
