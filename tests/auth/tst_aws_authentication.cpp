/*
 * Takes the text that amplifyconfig() returns, parses it as JSON and checks its values: fixed
 * settings, the redirects per platform, the form of the account identifiers and the backend a
 * build talks to. Each slot parses its own copy, and cognitoPlugin() then hands out a reference
 * into that copy, so the parsed config has to stay alive as long as the reference is used.
 * Expected values are compared as dumped text, which makes the order of keys and the kind of a
 * value part of the check.
 */
#include "app/auth/aws_authentication.h"

#include "build_config.h"

#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Compares as JSON text, which also tells a value's kind and key order.
#define COMPARE_JSON(actual, expected)                                                                                 \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString(Json(expected).dump()))

namespace {

// Exceptions are switched off, so malformed text gives a discarded value instead of a throw. Such
// a value is not an object, which is what the is_object() check in the first test catches.
Json parse(const QString& text)
{
    return Json::parse(text.toStdString(), nullptr, false);
}

// Returns a reference into config, not a copy, so a temporary must not be passed. The path has to
// exist, because operator[] on a const object cannot insert a missing key.
const Json& cognitoPlugin(const Json& config)
{
    return config["auth"]["plugins"]["awsCognitoAuthPlugin"];
}

// Throws when value is not a string, so a number or null in the config ends the test instead of
// comparing as empty text.
QString text(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

class TestAwsAuthentication : public QObject {
    Q_OBJECT
private slots:
    void isJsonWithTheScopesInTheirOrder()
    {
        const Json config = parse(amplifyconfig());
        // Checked before any lookup, since indexing by key only makes sense on an object.
        QVERIFY(config.is_object());
        COMPARE_JSON(config["Version"], "1.0");
        const Json& plugin = cognitoPlugin(config);
        COMPARE_JSON(plugin["Version"], "0.1.0");
        COMPARE_JSON(plugin["IdentityManager"], Json::parse(R"({"Default":{}})"));
        const Json& auth = plugin["Auth"]["Default"];
        // Array order counts in the dumped text: the same five scopes in another order would fail.
        COMPARE_JSON(auth["OAuth"]["Scopes"],
            Json::parse(R"(["phone","email","openid","profile","aws.cognito.signin.user.admin"])"));
        COMPARE_JSON(auth["authenticationFlowType"], "USER_SRP_AUTH");
        COMPARE_JSON(auth["socialProviders"], Json::parse(R"(["GOOGLE","FACEBOOK","APPLE"])"));
        COMPARE_JSON(auth["usernameAttributes"], Json::parse(R"(["EMAIL"])"));
        COMPARE_JSON(auth["signupAttributes"], Json::parse(R"(["EMAIL"])"));
        // The ordered JSON type keeps keys as they were written, so the minimum length has to come
        // before the character list here too.
        COMPARE_JSON(auth["passwordProtectionSettings"],
            Json::parse(R"({"passwordPolicyMinLength":8,"passwordPolicyCharacters":[]})"));
        COMPARE_JSON(auth["mfaConfiguration"], "OFF");
        COMPARE_JSON(auth["mfaTypes"], Json::parse(R"(["SMS"])"));
        COMPARE_JSON(auth["verificationMechanisms"], Json::parse(R"(["EMAIL"])"));
    }

    // Runs once per row below and passes the platform flag explicitly, so both branches are
    // covered whatever machine runs the test.
    void redirectsFollowThePlatform()
    {
        QFETCH(bool, isMacOS);
        QFETCH(QString, signIn);
        QFETCH(QString, signOut);
        const Json config = parse(amplifyconfig(isMacOS));
        const Json& oauth = cognitoPlugin(config)["Auth"]["Default"]["OAuth"];
        QCOMPARE(text(oauth["SignInRedirectURI"]), signIn);
        QCOMPARE(text(oauth["SignOutRedirectURI"]), signOut);
    }
    void redirectsFollowThePlatform_data()
    {
        QTest::addColumn<bool>("isMacOS");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("signOut");
        QTest::newRow("macOS: loopback port 3000") << true << "http://127.0.0.1:3000/"
                                                   << "http://127.0.0.1:3000/";
        // Sign-in and sign-out differ here, while the macOS row uses one address for both, so
        // swapped values show up only in this row.
        QTest::newRow("other platforms: app scheme") << false << "talvio://oauth/"
                                                     << "talvio://logout/";
    }

    // Compares the whole text, which ties the default argument to the macOS branch in every value
    // and not just the redirects.
    void thisDesktopFollowsTheMacOSBranch() { QCOMPARE(amplifyconfig(), amplifyconfig(true)); }

    void accountValuesHaveTheirForms()
    {
        const Json config = parse(amplifyconfig());
        const Json& plugin = cognitoPlugin(config);
        const Json& pool = plugin["CognitoUserPool"]["Default"];
        const Json& identity = plugin["CredentialsProvider"]["CognitoIdentity"]["Default"];
        // Only the form is tested here: the region, an underscore, then exactly nine letters or
        // digits. The anchors reject anything longer.
        const QRegularExpression poolId(QStringLiteral("^us-west-2_[A-Za-z0-9]{9}$"));
        const QRegularExpression clientId(QStringLiteral("^[a-z0-9]{26}$"));
        const QRegularExpression identityPoolId(
            QStringLiteral("^us-west-2:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        // An invalid pattern never matches, so without this check a typing error in a pattern
        // would look like a wrong account value.
        for (const auto* pattern : { &poolId, &clientId, &identityPoolId })
            QVERIFY(pattern->isValid());
        QVERIFY(poolId.match(text(pool["PoolId"])).hasMatch());
        QVERIFY(clientId.match(text(pool["AppClientId"])).hasMatch());
        QVERIFY(identityPoolId.match(text(identity["PoolId"])).hasMatch());
        COMPARE_JSON(pool["Region"], "us-west-2");
        COMPARE_JSON(identity["Region"], "us-west-2");
        // The client ID stands in two places of the config, and both have to change together.
        COMPARE_JSON(plugin["Auth"]["Default"]["OAuth"]["AppClientId"], pool["AppClientId"]);
        QVERIFY(!amplifyconfig().contains(QLatin1String("secret"), Qt::CaseInsensitive));
    }

    // The environment is fixed when the program is built, so one run covers one of the two
    // branches.
    void developmentBuildsTalkToTheFakeBackend()
    {
        const Json config = parse(amplifyconfig());
        const Json& plugin = cognitoPlugin(config);
        const Json& pool = plugin["CognitoUserPool"]["Default"];
        const QString webDomain = text(plugin["Auth"]["Default"]["OAuth"]["WebDomain"]);
        if (QLatin1String(TALVIO_ENVIRONMENT) == QLatin1String("development")) {
            // The macro has to be a string literal, because the path is joined to it by literal
            // concatenation at compile time.
            QCOMPARE(text(pool["Endpoint"]), QStringLiteral(TALVIO_DEV_API_BASE_URL "/cognito-idp"));
            QCOMPARE(webDomain, QStringLiteral(TALVIO_DEV_API_BASE_URL));
            QCOMPARE(text(pool["PoolId"]), QStringLiteral(TALVIO_DEV_COGNITO_USER_POOL_ID));
        } else {
            // Outside development the key itself must be absent; an empty or null endpoint would
            // fail as well. It is asked for with contains(), as a const lookup needs the key to
            // exist.
            QVERIFY(!pool.contains("Endpoint"));
            QCOMPARE(webDomain, QStringLiteral(TALVIO_PROD_COGNITO_HOSTED_DOMAIN));
            QCOMPARE(text(pool["PoolId"]), QStringLiteral(TALVIO_PROD_COGNITO_USER_POOL_ID));
        }
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestAwsAuthentication)
#include "tst_aws_authentication.moc"
