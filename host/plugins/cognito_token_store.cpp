#include "host/plugins/cognito_token_store.h"

#include "app/platform/plugin_registry.h"
#include "app/platform/secure_store.h"
#include "app/utils/wire_json.h"

namespace {

SecureStore& store(const char* method)
{
    return PluginRegistry::instance().require<SecureStore>(
        QString::fromLatin1(method), QString::fromLatin1(SecureStore::kAuthChannel));
}

QString cognitoTokenStoreText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QDateTime time(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? QDateTime::fromMSecsSinceEpoch(it->get<qint64>(), Qt::UTC)
                                                         : QDateTime();
}

} // namespace

CognitoTokenStore::CognitoTokenStore(QString appClientId)
    : m_key(QStringLiteral("CognitoIdentityProvider.%1.tokens").arg(appClientId))
{
}

QCoro::Task<std::optional<CognitoUserPoolTokens>> CognitoTokenStore::load()
{
    SecureStore& secure = store("read");
    const std::optional<QString> stored = co_await secure.read(m_key);
    if (!stored)
        co_return std::nullopt;
    const Json json = WireJson::tryParse(stored->toUtf8()).value_or(Json());
    CognitoUserPoolTokens tokens;
    if (json.is_object()) {
        tokens.idToken = cognitoTokenStoreText(json, "idToken");
        tokens.accessToken = cognitoTokenStoreText(json, "accessToken");
        tokens.refreshToken = cognitoTokenStoreText(json, "refreshToken");
        tokens.idTokenExpiresAt = time(json, "idTokenExpiresAt");
        tokens.accessTokenExpiresAt = time(json, "accessTokenExpiresAt");
    }
    if (tokens.idToken.isEmpty() || tokens.accessToken.isEmpty() || tokens.refreshToken.isEmpty()) {
        qWarning() << "[CognitoAuth] the stored session is unreadable and is dropped";
        co_await secure.remove(m_key);
        co_return std::nullopt;
    }
    co_return tokens;
}

QCoro::Task<bool> CognitoTokenStore::save(CognitoUserPoolTokens tokens)
{
    const Json json = {
        { "idToken", tokens.idToken.toStdString() },
        { "accessToken", tokens.accessToken.toStdString() },
        { "refreshToken", tokens.refreshToken.toStdString() },
        { "idTokenExpiresAt", tokens.idTokenExpiresAt.toMSecsSinceEpoch() },
        { "accessTokenExpiresAt", tokens.accessTokenExpiresAt.toMSecsSinceEpoch() },
    };
    QString value = QString::fromStdString(json.dump());
    SecureStore& secure = store("write");
    const bool written = co_await secure.write(m_key, std::move(value));
    co_return written;
}

QCoro::Task<bool> CognitoTokenStore::clear()
{
    SecureStore& secure = store("delete");
    const bool removed = co_await secure.remove(m_key);
    co_return removed;
}
