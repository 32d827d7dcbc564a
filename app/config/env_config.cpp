#include "app/config/env_config.h"

#include "app/config/build_decisions.h"
#include "app/config/configured_base_url.h"

#include "build_config.h"

#include <QUrl>

#include <cstdio>

namespace {

QString developmentOnly(const char* value)
{
    return BuildDecisions::kDevelopmentFeatures ? QString::fromLatin1(value) : QString();
}

QString& apiBaseUrlOverride()
{
    static QString url;
    return url;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString EnvConfig::environment()
{
    return QStringLiteral("alpha");
}

QString EnvConfig::buildEnvironment()
{
    return QStringLiteral(TALVIO_ENVIRONMENT);
}

bool EnvConfig::isDevelopment()
{
    return BuildDecisions::kDevelopmentFeatures;
}

QString EnvConfig::apiBaseUrl()
{
    if (!apiBaseUrlOverride().isEmpty())
        return apiBaseUrlOverride();
    if (!isDevelopment())
        return QStringLiteral(TALVIO_PROD_API_BASE_URL);
    const QString configured = configuredBaseUrl(kDevelopmentBackendVariable);
    return configured.isEmpty() ? QStringLiteral(TALVIO_DEV_API_BASE_URL) : configured;
}

void EnvConfig::setApiBaseUrlOverride(const QString& url)
{
    QString base = url;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    apiBaseUrlOverride() = base;
}

QString EnvConfig::cognitoRegion()
{
    return QStringLiteral("us-west-2");
}

QString EnvConfig::elevenLabsKey()
{
    return qEnvironmentVariable("TALVIO_ELEVENLABS_API_KEY").trimmed();
}

QString EnvConfig::elevenLabsBaseUrl()
{
    const QString configured = configuredBaseUrl("TALVIO_ELEVENLABS_BASE_URL");
    if (!configured.isEmpty())
        return configured;
    // A development build speaks through the backend it talks to: the local fake backend.
    return isDevelopment() ? apiBaseUrl() : QStringLiteral(TALVIO_PROD_ELEVENLABS_BASE_URL);
}

QString EnvConfig::websiteUrl()
{
    return QStringLiteral("https://talvio.app");
}

QString EnvConfig::supportEmail()
{
    return QStringLiteral("support@talvio.app");
}

QString EnvConfig::webAppHost()
{
    return QStringLiteral("app.talvio.app");
}

QString EnvConfig::webDomain()
{
    return QStringLiteral("talvio.app");
}

QString EnvConfig::webAppBaseUrl()
{
    return isDevelopment() ? QStringLiteral(TALVIO_DEV_WEB_APP_BASE_URL) : QStringLiteral(TALVIO_PROD_WEB_APP_BASE_URL);
}

QString EnvConfig::stripePriceId(const QString& item)
{
    struct PriceIds {
        const char* item;
        const char* development;
        const char* production;
    };
    static constexpr PriceIds kPriceIds[] = {
        { "coins_4", TALVIO_DEV_PRICE_COINS_4, TALVIO_PROD_PRICE_COINS_4 },
        { "coins_20", TALVIO_DEV_PRICE_COINS_20, TALVIO_PROD_PRICE_COINS_20 },
        { "coins_50", TALVIO_DEV_PRICE_COINS_50, TALVIO_PROD_PRICE_COINS_50 },
        { "basic", TALVIO_DEV_PRICE_BASIC, TALVIO_PROD_PRICE_BASIC },
        { "pro", TALVIO_DEV_PRICE_PRO, TALVIO_PROD_PRICE_PRO },
    };
    for (const PriceIds& ids : kPriceIds) {
        if (item == QLatin1String(ids.item))
            return QString::fromLatin1(isDevelopment() ? ids.development : ids.production);
    }
    return {};
}

QString EnvConfig::mixpanelToken()
{
    return {};
}

QString EnvConfig::adjustAppToken()
{
    return {};
}

QString EnvConfig::adjustWeekRetentionToken()
{
    return {};
}

QString EnvConfig::developmentMockToken()
{
    return developmentOnly("dev_mock_token_for_local_tests");
}

QString EnvConfig::developerUserId()
{
    return developmentOnly("dev-user-00000000-0000-0000-0000-000000000001");
}

QString EnvConfig::developerEmail()
{
    return developmentOnly("dev@talvio.local");
}

void EnvConfig::debugPrintConfig()
{
    const QStringList lines = {
        QStringLiteral("=== EnvConfig ==="),
        QStringLiteral("Environment: ") + environment(),
        QStringLiteral("API Base URL: ") + apiBaseUrl(),
        QStringLiteral("Cognito Region: ") + cognitoRegion(),
        QStringLiteral("ElevenLabs Key: ")
            + (elevenLabsKey().isEmpty() ? QStringLiteral("NOT SET") : QStringLiteral("SET")),
        QStringLiteral("Mixpanel Token: ")
            + (mixpanelToken().isEmpty() ? QStringLiteral("NOT SET") : QStringLiteral("SET")),
        QStringLiteral("Feature Flags:"),
        QStringLiteral("  - Hearts: ") + boolText(enableHeartsFeature),
        QStringLiteral("  - DM: ") + boolText(enableDmFeature),
        QStringLiteral("  - Voice Mode: ") + boolText(enableVoiceModeFeature),
        QStringLiteral("  - Mood Check-in: ") + boolText(enableMoodCheckInFeature),
        QStringLiteral("  - Verification: ") + boolText(enableVerificationFeature),
        QStringLiteral("================="),
    };
    for (const QString& line : lines)
        qDebug().noquote() << line;
}
