#include "app/config/speech_to_text_config.h"

#include "app/config/env_config.h"

#include <QHostAddress>

namespace {

QString setting(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

bool speechConfigIsLoopback(const QUrl& url)
{
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString SpeechToTextConfig::configuredApiKey()
{
    return setting(kApiKeyVariable);
}

QString SpeechToTextConfig::baseUrl()
{
    QString base = setting(kBaseUrlVariable);
    if (base.isEmpty())
        base = EnvConfig::isDevelopment() ? EnvConfig::apiBaseUrl() : QString::fromLatin1(kProductionBaseUrl);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QUrl SpeechToTextConfig::transcriptionsUrl()
{
    const QUrl url(baseUrl() + QLatin1String(kTranscriptionsPath));
    const bool secure = url.scheme() == QLatin1String("https")
        || (url.scheme() == QLatin1String("http") && speechConfigIsLoopback(url));
    return url.isValid() && !url.host().isEmpty() && secure ? url : QUrl();
}

QString SpeechToTextConfig::phantomFirstName()
{
    return QStringLiteral("Talvio");
}
