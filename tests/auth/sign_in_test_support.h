#pragma once

#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/test_environment.h"
#include "tools/fake-backend/cognito_area.h"

#include <QStringList>

#include <optional>

// What the sign-in tests read back from the fake backend and the test environment, and the social
// user they sign in with.
namespace SignInTest {

// The user-pool operations the server was asked for so far, by name, in order.
inline QStringList poolOperations(const FakeHttpServer& server)
{
    QStringList operations;
    for (const RecordedRequest& request : server.requestsTo(QStringLiteral("/cognito-idp")))
        operations << QString::fromLatin1(request.header("X-Amz-Target")).section(QLatin1Char('.'), -1);
    return operations;
}

// The session token in the secure store, if any.
inline std::optional<QString> storedToken(TestEnvironment& env)
{
    const QHash<QString, QString>& values = env.secureStore().values;
    const QString key = QStringLiteral("user_token");
    return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
}

// A user of the pool at email whom the test client's hosted page signs in as a Google user with
// the given names; the user's id.
inline QString addSocialUser(
    CognitoArea& pool, FakeAuthClient& auth, const QString& email, const QString& given, const QString& family)
{
    const QString sub = pool.addAccount(email, QStringLiteral("Secret123!"));
    auth.webUiIdToken = pool.signInIdToken(email);
    auth.attributes = { { "sub", sub }, { "email", email }, { "identities", R"([{"providerName":"Google"}])" },
        { "given_name", given }, { "family_name", family }, { "name", given + " " + family } };
    return sub;
}

} // namespace SignInTest
