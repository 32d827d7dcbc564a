/*
 * Turns an endpoint, with or without its leading slash, into a full backend address.
 */
#include "app/api/api_url.h"

#include "app/config/env_config.h"

QUrl apiUrl(const QString& endpoint)
{
    const QString separator = endpoint.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return QUrl(EnvConfig::apiBaseUrl() + separator + endpoint);
}
