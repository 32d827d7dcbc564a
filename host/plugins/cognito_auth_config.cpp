#include "host/plugins/cognito_auth_config.h"

#include "app/platform/auth_exception.h"
#include "app/utils/wire_json.h"

#include <QHostAddress>

namespace {

AuthException invalid(const QString& why)
{
    return AuthException(QString::fromLatin1(AuthException::kConfiguration),
        QStringLiteral("The authentication configuration is not usable: %1").arg(why));
}

const Json& member(const Json& object, const char* key, const QString& path)
{
    if (!object.is_object() || !object.contains(key))
        throw invalid(path + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(" is missing"));
    return object[key];
}

QString configText(const Json& object, const char* key, const QString& path)
{
    const Json& value = member(object, key, path);
    if (!value.is_string() || value.get<std::string>().empty())
        throw invalid(path + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(" is not a text"));
    return QString::fromStdString(value.get<std::string>());
}

bool isLoopback(const QUrl& url)
{
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

// https everywhere; http only on this machine.
QUrl serviceUrl(const QString& value, const QString& what)
{
    QUrl url = value.contains(QLatin1String("://")) ? QUrl(value) : QUrl(QStringLiteral("https://") + value);
    const bool secure = url.scheme() == QLatin1String("https");
    const bool local = url.scheme() == QLatin1String("http") && isLoopback(url);
    if (!url.isValid() || url.host().isEmpty() || (!secure && !local))
        throw invalid(what + QStringLiteral(" must be an https address"));
    return url;
}

} // namespace

CognitoAuthConfig CognitoAuthConfig::parse(const QString& configuration)
{
    const Json root = WireJson::tryParse(configuration.toUtf8()).value_or(Json());
    if (!root.is_object())
        throw invalid(QStringLiteral("not a JSON object"));
    const Json& plugin = member(member(member(root, "auth", {}), "plugins", QStringLiteral("auth")),
        "awsCognitoAuthPlugin", QStringLiteral("auth.plugins"));
    const QString pluginPath = QStringLiteral("awsCognitoAuthPlugin");
    const Json& pool
        = member(member(plugin, "CognitoUserPool", pluginPath), "Default", QStringLiteral("CognitoUserPool"));
    const QString poolPath = QStringLiteral("CognitoUserPool.Default");

    CognitoAuthConfig config;
    config.userPoolId = configText(pool, "PoolId", poolPath);
    config.appClientId = configText(pool, "AppClientId", poolPath);
    config.region = configText(pool, "Region", poolPath);
    const qsizetype underscore = config.userPoolId.indexOf(QLatin1Char('_'));
    if (underscore <= 0 || config.userPoolId.left(underscore) != config.region)
        throw invalid(QStringLiteral("PoolId does not start with its region"));
    config.poolName = config.userPoolId.mid(underscore + 1);
    const QString endpoint = pool.contains("Endpoint")
        ? configText(pool, "Endpoint", poolPath)
        : QStringLiteral("https://cognito-idp.%1.amazonaws.com/").arg(config.region);
    config.endpoint = serviceUrl(endpoint, QStringLiteral("Endpoint"));

    const Json& auth = member(member(plugin, "Auth", pluginPath), "Default", QStringLiteral("Auth"));
    const Json& oauth = member(auth, "OAuth", QStringLiteral("Auth.Default"));
    const QString oauthPath = QStringLiteral("OAuth");
    config.webDomain = serviceUrl(configText(oauth, "WebDomain", oauthPath), QStringLiteral("WebDomain"));
    config.signInRedirectUri = QUrl(configText(oauth, "SignInRedirectURI", oauthPath));
    config.signOutRedirectUri = QUrl(configText(oauth, "SignOutRedirectURI", oauthPath));
    if (configText(oauth, "AppClientId", oauthPath) != config.appClientId)
        throw invalid(QStringLiteral("OAuth.AppClientId differs from the user pool's"));
    const Json& scopes = member(oauth, "Scopes", oauthPath);
    if (!scopes.is_array())
        throw invalid(QStringLiteral("OAuth.Scopes is not a list"));
    for (const Json& scope : scopes) {
        if (scope.is_string())
            config.scopes << QString::fromStdString(scope.get<std::string>());
    }
    return config;
}
