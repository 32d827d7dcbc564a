#include "app/utils/media_url.h"

#include "app/config/env_config.h"

#include <QHostAddress>

namespace {

bool mediaUrlIsLoopback(const QUrl& url)
{
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QUrl> MediaUrl::usable(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == QLatin1String("https"))
        return url;
    if (url.scheme() == QLatin1String("http") && EnvConfig::isDevelopment() && mediaUrlIsLoopback(url))
        return url;
    return std::nullopt;
}
