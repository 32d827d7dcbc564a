/*
 * In a development build, splits an environment variable into trimmed, lower-cased addresses on
 * each emails() call; contains() lower-cases its argument too, so letter case does not affect a
 * match.
 */
#include "app/features/social/contacts/test_accounts.h"

#include "app/config/env_config.h"

QStringList TestAccounts::emails()
{
    if (!EnvConfig::isDevelopment())
        return {};
    QStringList emails;
    for (const QString& entry : qEnvironmentVariable("TALVIO_TEST_ACCOUNTS").split(QLatin1Char(','))) {
        const QString email = entry.trimmed().toLower();
        if (!email.isEmpty())
            emails << email;
    }
    return emails;
}

bool TestAccounts::contains(const std::optional<QString>& email)
{
    return email && !email->isEmpty() && emails().contains(email->toLower());
}
