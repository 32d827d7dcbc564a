#pragma once

#include <QDebug>
#include <QString>
#include <QUrl>

// The base address in the environment variable name, without a trailing slash, when it is https
// or loopback http (what travels with its requests then stays encrypted or on this machine);
// empty when it is unset or refused.
inline QString configuredBaseUrl(const char* name)
{
    const QString configured = qEnvironmentVariable(name).trimmed();
    if (configured.isEmpty())
        return {};
    const QUrl url(configured);
    const bool loopback = url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")
            || url.host() == QLatin1String("::1"));
    if (url.isValid() && (url.scheme() == QLatin1String("https") || loopback) && !url.host().isEmpty()) {
        QString base = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base;
    }
    qDebug().noquote()
        << QStringLiteral("EnvConfig: ignoring %1, which is neither https nor loopback").arg(QString::fromLatin1(name));
    return {};
}
