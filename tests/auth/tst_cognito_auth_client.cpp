/*
 * Drives the Cognito auth client against a fake user pool that answers over local HTTP, and checks
 * both ends: what the client reports and stores, and what the pool recorded or holds. Client calls
 * are coroutines; most tests wait them out, while some start one and act before it ends. Token
 * lifetimes and timeouts pass by moving a virtual clock, not by waiting. The browser is played by
 * a recording launcher plus plain HTTP visits to the addresses it kept. Later tests turn to the
 * fake pool itself, the loopback listener for OAuth redirects, error parsing and configuration.
 */
#include "app/auth/aws_authentication.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/utils/jwt_decoder.h"
#include "build_config.h"
#include "host/plugins/cognito_auth_client.h"
#include "host/plugins/oauth_loopback_listener.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"
#include "tools/fake-backend/cognito_area.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <vector>

namespace {

const QString kDemoEmail = QString::fromLatin1(CognitoArea::kDemoEmail);
const QString kDemoPassword = QString::fromLatin1(CognitoArea::kDemoPassword);
// In milliseconds, the unit the virtual clock is advanced by: 3600 * 1000 = 3,600,000. It equals
// the one-hour life of an id token that the sign-in test checks.
constexpr qint64 kHour = 3600 * 1000;

// Stands in for the desktop's browser launcher: keeps the addresses it was asked to open.
class RecordingUrlLauncher final : public UrlLauncher {
public:
    RecordingUrlLauncher()
        : UrlLauncher(QString::fromLatin1(kChannel))
    {
    }
    QCoro::Task<bool> canLaunch(QUrl) override { co_return true; }
    // Opens nothing and reports success, so the client goes on to wait for a redirect. The test
    // then decides what the browser does, by passing the kept address to visit() or by sending an
    // answer of its own.
    QCoro::Task<bool> launch(QUrl url) override
    {
        launched << url;
        co_return true;
    }
    // Kept in launch order. Tests wait for the list to become non-empty to learn that the client
    // has reached the browser step, so it must be cleared before a second sign-in in the same
    // test.
    QList<QUrl> launched;
};

// Port 0 lets the system choose. The number is read before the probe is destroyed on return, which
// closes the socket and leaves the port free for the listener that binds it later.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the task to its end and hands back the AuthException it threw, or nothing when it
// succeeded; the result value is dropped. An exception of another type is not caught here, so it
// still breaks the test instead of passing for the expected failure.
template <class T>
std::optional<AuthException> failureOf(QCoro::Task<T> task)
{
    try {
        TaskTest::waitForTask(std::move(task));
    } catch (const AuthException& e) {
        return e;
    }
    return std::nullopt;
}

// The same for a task already begun with TaskTest::start, for tests that must act between the
// start and the failure, such as cancelling or moving the clock.
template <class T>
std::optional<AuthException> failureOf(const TaskTest::Running<T>& running)
{
    try {
        TaskTest::finish(running);
    } catch (const AuthException& e) {
        return e;
    }
    return std::nullopt;
}

// A browser visit: follows redirects, answers the final status and page.
QPair<int, QByteArray> visit(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // Waiting this way keeps the event loop turning, which listeners living in this thread need in
    // order to answer; a blocking wait would starve them. After five seconds the status is 0,
    // which matches none of the statuses the tests expect.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return { 0, {} };
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}

// A missing claim reads as an empty string, so a comparison fails with both values shown. Reading
// a claim says nothing about the token being valid; tests ask the pool's validateIdToken for that.
QString claim(const QString& token, const char* name)
{
    return QString::fromStdString(JwtDecoder::payload(token).value(name, ""));
}

// Answers the first entry with this key. An absent attribute and an empty one look the same to the
// caller, so the isEmpty() checks below cover both.
QString attribute(const QList<AuthUserAttribute>& attributes, const QString& key)
{
    for (const AuthUserAttribute& a : attributes) {
        if (a.key == key)
            return a.value;
    }
    return {};
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and once per row for those with
// data, so no account, token or clock position carries over. A _data function runs before the
// init() of its rows and must therefore not touch the members below.
class TestCognitoAuthClient : public QObject {
    Q_OBJECT

    std::unique_ptr<VirtualClock> m_clock;
    // Holds the secure store and the preferences that tests inspect. Resetting it also unregisters
    // the plugins, which ends the life of the client.
    std::unique_ptr<TestEnvironment> m_env;
    // Two uses: it serves the client over HTTP and gives tests direct access to the pool. Some
    // tests reset it midway to put the pool out of reach.
    std::unique_ptr<FakeBackend> m_backend;
    // Not owned here: init() gives the client to the plugin registry and keeps this pointer for
    // the tests. It is valid until cleanup() resets the environment; the launcher below follows
    // the same rule.
    CognitoAuthClient* m_client = nullptr;
    RecordingUrlLauncher* m_launcher = nullptr;
    // One number shared by the client configuration, redirectUri() and the listeners that tests
    // open themselves. They must agree, or a redirect would arrive where nobody listens.
    quint16 m_redirectPort = 0;

    // Dereferences the backend, so it must not be called once a test has reset m_backend.
    CognitoArea& pool() { return m_backend->area<CognitoArea>(); }
    InMemorySecureStore& tokenStore() { return m_env->authSecureStore(); }

    // The caller takes ownership: init() passes the client on to the registry, and the restart
    // test holds it in a unique_ptr. The port must have been chosen before, since it is written
    // into the configuration.
    CognitoAuthClient* newClient()
    {
        auto* client = new CognitoAuthClient;
        client->configure(pool().clientConfiguration(m_redirectPort));
        return client;
    }

    // A failed QVERIFY in a helper returns from the helper, not from the test that called it; the
    // test is marked as failed but normally runs on with its next line.
    void signInAsDemo()
    {
        const SignInResult result = TaskTest::waitForTask(m_client->signIn(kDemoEmail, kDemoPassword));
        QVERIFY(result.isSignedIn);
    }

    // Not a passive read: an unforced fetch refreshes tokens that are expired or close to it, so
    // tests also call this just to trigger that. It throws when the session carries an error
    // instead of tokens.
    CognitoUserPoolTokens tokens()
    {
        return TaskTest::waitForTask(m_client->fetchAuthSession(false)).requireUserPoolTokens();
    }

    // User pool operations share one path, so refreshes are told apart by the AuthFlow in the
    // body. Requests without that field read as empty and are not counted.
    int refreshRequests()
    {
        int count = 0;
        for (const RecordedRequest& r : m_backend->server().requestsTo(QStringLiteral("/cognito-idp"))) {
            if (r.json().value("AuthFlow", "") == "REFRESH_TOKEN_AUTH")
                ++count;
        }
        return count;
    }

    QString redirectUri() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_redirectPort); }

    // Builds the address a browser would open, for tests that talk to the hosted pages without the
    // client. The fixed state "s" must match the one given to the test's listener. The query is
    // appended behind a trailing "&", so it has to begin with a parameter name.
    QUrl authorizeUrl(const QString& query, const QString& redirect)
    {
        QUrl url(m_backend->server().url(QStringLiteral("/oauth2/authorize")));
        // Both values go into a single arg() call on purpose. The encoded redirect contains
        // sequences such as "%3A" and "%2F", which a second, chained arg() would take for the
        // place markers %3 and %2.
        url.setQuery(QStringLiteral("client_id=%1&response_type=code&state=s&redirect_uri=%2&")
                         .arg(pool().appClientId(), QString::fromLatin1(QUrl::toPercentEncoding(redirect)))
            + query);
        return url;
    }

    // Plays the client's part at the token endpoint. A timeout gives a null value, and a body that
    // cannot be parsed gives a discarded value instead of an exception from the parser.
    Json postForm(const QString& path, const QByteArray& body)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_backend->server().url(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {};
        return Json::parse(reply->readAll().toStdString(), nullptr, false);
    }

private slots:
    // The clock is handed to nobody, yet the others run on its time, so it is created first and
    // dropped last. The backend has to listen before the client is configured, because the
    // configuration comes from its pool.
    void init()
    {
        m_clock = std::make_unique<VirtualClock>();
        m_env = std::make_unique<TestEnvironment>();
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->listen());
        m_redirectPort = freePort();
        m_client = newClient();
        // Ownership moves to the registry here. m_client stays usable because the registry keeps
        // the same object until the environment is reset.
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(m_client));
        m_launcher = new RecordingUrlLauncher;
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(m_launcher));
    }

    // The client goes first, while the backend and the clock it may still use are alive. Resetting
    // a backend that a test has already dropped does nothing.
    void cleanup()
    {
        m_env.reset(); // unregisters the client
        m_backend.reset();
        m_clock.reset();
    }

    // Follows one sign-in from the client's result to the stored tokens, the pool's own view of
    // the user and the requests that were sent.
    void rightPasswordSignsInAndKeepsTheTokensInTheSecureStore()
    {
        signInAsDemo();
        // The whole session is one entry in the secure store, which is why other tests look at the
        // first value. The preferences must stay empty, since tokens do not belong there.
        QCOMPARE(tokenStore().values.size(), 1);
        QVERIFY(m_env->preferences().keys().isEmpty());
        const CognitoUserPoolTokens session = tokens();
        QVERIFY(tokenStore().values.begin().value().contains(session.refreshToken));
        QCOMPARE(claim(session.idToken, "email"), kDemoEmail);
        // Exact equality is possible because the virtual clock has not been advanced since the
        // sign-in: expiry is that very instant plus 3600 seconds.
        QCOMPARE(session.idTokenExpiresAt, m_clock->now().toUTC().addSecs(3600));

        const AuthUser user = TaskTest::waitForTask(m_client->getCurrentUser());
        // Asks the pool directly, without HTTP. Its reading of the token has to name the same user
        // id as the client's getCurrentUser().
        const auto identity = pool().validateIdToken(session.idToken);
        QVERIFY(identity);
        QCOMPARE(identity->userId, user.userId);
        QCOMPARE(identity->email, kDemoEmail);

        // The password never travels: only SRP values do.
        for (const RecordedRequest& r : m_backend->server().requests())
            QVERIFY(!r.body.contains(kDemoPassword.toUtf8()));
        const auto initiate = m_backend->server().requestsTo(QStringLiteral("/cognito-idp")).first();
        // The operations are posted to the same path, so this header is what selects one. A wrong
        // target or content type would not be the protocol the service speaks.
        QCOMPARE(initiate.header("X-Amz-Target"), QByteArray("AWSCognitoIdentityProviderService.InitiateAuth"));
        QCOMPARE(initiate.header("Content-Type"), QByteArray("application/x-amz-json-1.1"));
        QVERIFY(initiate.json()["AuthFlow"] == "USER_SRP_AUTH");
    }

    // A refused sign-in must leave nothing behind: no entry in the store, and a session that
    // answers "not signed in" instead of throwing.
    void wrongCredentialsAreRefused()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const auto failure = failureOf(m_client->signIn(email, password));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind);
        QCOMPARE(failure->message(), message);
        QVERIFY(tokenStore().values.isEmpty());
        QVERIFY(!TaskTest::waitForTask(m_client->fetchAuthSession(false)).isSignedIn);
    }
    void wrongCredentialsAreRefused_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << kDemoEmail << "TalvioDemo2"
                                        << "NotAuthorizedException"
                                        << "Incorrect username or password.";
        // Upper-casing the right password shows that the comparison respects case.
        QTest::newRow("password in other case") << kDemoEmail << kDemoPassword.toUpper() << "NotAuthorizedException"
                                                << "Incorrect username or password.";
        // The password is one that works for the demo account, so the unknown address is the sole
        // reason for the refusal, and it is reported under a different name from a wrong password.
        QTest::newRow("unknown account") << "nobody@talvio.app" << kDemoPassword << "UserNotFoundException"
                                         << "User does not exist.";
    }

    // With the right password, these account states are not failures: signIn() returns normally
    // and names the step the app must lead the user to. Nothing is stored, because no tokens were
    // issued.
    void unconfirmedAccountAndRequiredResetAreNextSteps()
    {
        QFETCH(CognitoArea::AccountStatus, status);
        QFETCH(AuthSignInStep, step);
        QFETCH(QString, stepName);
        pool().addAccount(QStringLiteral("next@talvio.app"), QStringLiteral("Password1!"), status);
        const SignInResult result
            = TaskTest::waitForTask(m_client->signIn(QStringLiteral("next@talvio.app"), QStringLiteral("Password1!")));
        QVERIFY(!result.isSignedIn);
        QCOMPARE(result.nextStep, step);
        QCOMPARE(result.nextStepName(), stepName);
        QVERIFY(tokenStore().values.isEmpty());
    }
    void unconfirmedAccountAndRequiredResetAreNextSteps_data()
    {
        QTest::addColumn<CognitoArea::AccountStatus>("status");
        QTest::addColumn<AuthSignInStep>("step");
        QTest::addColumn<QString>("stepName");
        QTest::newRow("not confirmed") << CognitoArea::AccountStatus::unconfirmed << AuthSignInStep::confirmSignUp
                                       << "confirmSignUp";
        QTest::newRow("reset required") << CognitoArea::AccountStatus::resetRequired << AuthSignInStep::resetPassword
                                        << "resetPassword";
    }

    // Counterpart of the test above: the account status is reported only to someone who knows the
    // password. With a wrong one the answer is the ordinary refusal, not a next step.
    void unconfirmedAccountWithTheWrongPasswordIsStillRefused()
    {
        pool().addAccount(
            QStringLiteral("next@talvio.app"), QStringLiteral("Password1!"), CognitoArea::AccountStatus::unconfirmed);
        const auto failure = failureOf(m_client->signIn(QStringLiteral("next@talvio.app"), QStringLiteral("nope")));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("NotAuthorizedException"));
    }

    // Even the same user with the right password is turned away while a session exists. Signing
    // out comes first, as signOutRemovesEveryToken() does before it signs in again.
    void signingInWhileSignedInIsRefused()
    {
        signInAsDemo();
        const auto failure = failureOf(m_client->signIn(kDemoEmail, kDemoPassword));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("InvalidStateException"));
        QVERIFY(failure->message().contains(QLatin1String("already signed in")));
    }

    // The full path of a new account: sign up, try a wrong code, ask for another, confirm, sign in
    // and read the attributes back. Codes are read from the pool in place of an e-mail.
    void signUpConfirmAndSignIn()
    {
        const QString email = QStringLiteral("ana@talvio.app");
        // Ten characters without a capital are enough for this pool; the seven of "short7!" in a
        // later test are not.
        const QString password = QStringLiteral("lowercase8");
        // The stray spaces in the name are deliberate. The test ends by expecting the same text
        // back, so neither side may trim or collapse it.
        const QList<AuthUserAttribute> attributes { { QStringLiteral("email"), email },
            { QStringLiteral("name"), QStringLiteral(" Ana  Lopez ") } };
        const SignUpResult signedUp = TaskTest::waitForTask(m_client->signUp(email, password, attributes));
        QVERIFY(!signedUp.isSignUpComplete);
        QCOMPARE(signedUp.nextStep, AuthSignUpStep::confirmSignUp);
        QVERIFY(!signedUp.userId.isEmpty());
        QVERIFY(signedUp.codeDeliveryDetails);
        QCOMPARE(signedUp.codeDeliveryDetails->deliveryMedium, QStringLiteral("EMAIL"));
        QCOMPARE(signedUp.codeDeliveryDetails->destination, QStringLiteral("a***@t***"));
        const QString firstCode = pool().confirmationCode(email);
        QCOMPARE(firstCode.size(), 6);

        // The real code could by chance be 000000, in which case 111111 is sent instead, so the
        // attempt is wrong on every run.
        const QString wrongCode
            = firstCode == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        const auto mismatch = failureOf(m_client->confirmSignUp(email, wrongCode));
        QVERIFY(mismatch);
        QCOMPARE(mismatch->kind(), QStringLiteral("CodeMismatchException"));

        const AuthCodeDeliveryDetails resent = TaskTest::waitForTask(m_client->resendSignUpCode(email));
        QCOMPARE(resent.attributeName, QStringLiteral("email"));
        // Read again after the resend, since a resend may replace the code. It is not compared
        // with the first one, because two codes can happen to be equal.
        const QString secondCode = pool().confirmationCode(email);
        QVERIFY(!secondCode.isEmpty());

        const SignUpResult confirmed = TaskTest::waitForTask(m_client->confirmSignUp(email, secondCode));
        QVERIFY(confirmed.isSignUpComplete);
        QCOMPARE(confirmed.nextStep, AuthSignUpStep::done);

        QVERIFY(TaskTest::waitForTask(m_client->signIn(email, password)).isSignedIn);
        const QList<AuthUserAttribute> stored = TaskTest::waitForTask(m_client->fetchUserAttributes());
        // The user id announced at sign-up, before confirmation, must be the lasting "sub" of the
        // account.
        QCOMPARE(attribute(stored, QStringLiteral("sub")), signedUp.userId);
        QCOMPARE(attribute(stored, QStringLiteral("email")), email);
        QCOMPARE(attribute(stored, QStringLiteral("name")), QStringLiteral(" Ana  Lopez "));
        // Filled for accounts that come from an identity provider, as the hosted sign-in test
        // shows; a password account has none.
        QVERIFY(attribute(stored, QStringLiteral("identities")).isEmpty());
    }

    // One body serves four operations, chosen by the row's first column; any name other than the
    // three tested for means a password reset. Each row must fail with the pool's own error name,
    // which is what callers tell errors apart by.
    void signUpAndCodeErrorsCarryTheirNames()
    {
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, kind);
        QFETCH(QString, messagePart);
        pool().addAccount(QStringLiteral("waiting@talvio.app"), QStringLiteral("Password1!"),
            CognitoArea::AccountStatus::unconfirmed);
        std::optional<AuthException> failure;
        if (operation == QLatin1String("signUp")) {
            // Keeps one cause per row: the taken address gets an acceptable password, and the new
            // address gets one of seven characters.
            const QString password = email == kDemoEmail ? QStringLiteral("Password1!") : QStringLiteral("short7!");
            const QList<AuthUserAttribute> attributes { { QStringLiteral("email"), email } };
            failure = failureOf(m_client->signUp(email, password, attributes));
        } else if (operation == QLatin1String("resend")) {
            failure = failureOf(m_client->resendSignUpCode(email));
        } else if (operation == QLatin1String("confirm")) {
            // The code is well formed, but the account was added directly and no code was ever
            // sent. That is reported as an expired code, not as a mismatch.
            failure = failureOf(m_client->confirmSignUp(email, QStringLiteral("123456")));
        } else {
            failure = failureOf(m_client->resetPassword(email));
        }
        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind);
        QVERIFY2(failure->message().contains(messagePart), qPrintable(failure->message()));
    }
    void signUpAndCodeErrorsCarryTheirNames_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("sign-up of a taken e-mail") << "signUp" << kDemoEmail << "UsernameExistsException"
                                                   << "already exists";
        QTest::newRow("sign-up with 7 characters") << "signUp"
                                                   << "new@talvio.app"
                                                   << "InvalidPasswordException"
                                                   << "Password did not conform";
        QTest::newRow("resend for a confirmed account") << "resend" << kDemoEmail << "InvalidParameterException"
                                                        << "already confirmed";
        QTest::newRow("resend for no account") << "resend"
                                               << "nobody@talvio.app"
                                               << "UserNotFoundException"
                                               << "not found";
        QTest::newRow("confirm with no code sent") << "confirm"
                                                   << "waiting@talvio.app"
                                                   << "ExpiredCodeException"
                                                   << "request a code again";
        QTest::newRow("reset for no account") << "reset"
                                              << "nobody@talvio.app"
                                              << "UserNotFoundException"
                                              << "not found";
        // The account exists, yet without a confirmed address there is nowhere to send a reset
        // code, so the error differs from that for an unknown account.
        QTest::newRow("reset of an unconfirmed account") << "reset"
                                                         << "waiting@talvio.app"
                                                         << "InvalidParameterException"
                                                         << "no registered/verified";
    }

    // Checks that an earlier code stops working once a newer one is out, and that trying the old
    // one does not use up the new one.
    void resendingTheSignUpCodeReplacesTheOldOne()
    {
        const QString email = QStringLiteral("waiting@talvio.app");
        pool().addAccount(email, QStringLiteral("Password1!"), CognitoArea::AccountStatus::unconfirmed);
        TaskTest::waitForTask(m_client->resendSignUpCode(email));
        QString first = pool().confirmationCode(email);
        // A new code may equal the old by chance. Resending until they differ keeps the stale
        // attempt below from being accepted now and then.
        do {
            TaskTest::waitForTask(m_client->resendSignUpCode(email));
        } while (pool().confirmationCode(email) == first);
        const auto stale = failureOf(m_client->confirmSignUp(email, first));
        QVERIFY(stale);
        QCOMPARE(stale->kind(), QStringLiteral("CodeMismatchException"));
        QVERIFY(TaskTest::waitForTask(m_client->confirmSignUp(email, pool().confirmationCode(email))).isSignUpComplete);
    }

    // Starts from an account the pool has marked for a reset and ends with the new password as the
    // one that works.
    void forgotPasswordAndConfirm()
    {
        const QString email = QStringLiteral("reset@talvio.app");
        pool().addAccount(email, QStringLiteral("OldPassword1"), CognitoArea::AccountStatus::resetRequired);
        const ResetPasswordResult sent = TaskTest::waitForTask(m_client->resetPassword(email));
        QVERIFY(!sent.isPasswordReset);
        QCOMPARE(sent.codeDeliveryDetails.destination, QStringLiteral("r***@t***"));
        const QString code = pool().passwordResetCode(email);
        QCOMPARE(code.size(), 6);

        const QString wrongCode = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        auto failure = failureOf(m_client->confirmResetPassword(email, QStringLiteral("NewPassword1"), wrongCode));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("CodeMismatchException"));
        // Right code, unusable password. The same code is accepted in the next step, so neither
        // the mismatch above nor this refusal spends it.
        failure = failureOf(m_client->confirmResetPassword(email, QStringLiteral("short"), code));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("InvalidPasswordException"));

        TaskTest::waitForTask(m_client->confirmResetPassword(email, QStringLiteral("NewPassword1"), code));
        failure = failureOf(m_client->signIn(email, QStringLiteral("OldPassword1")));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("NotAuthorizedException"));
        QVERIFY(TaskTest::waitForTask(m_client->signIn(email, QStringLiteral("NewPassword1"))).isSignedIn);
    }

    // At half an hour the stored token is handed out again and no request is made; past its expiry
    // the same call renews it first.
    void expiredIdTokenIsRefreshedWhenTheSessionIsFetched()
    {
        signInAsDemo();
        const CognitoUserPoolTokens first = tokens();
        m_clock->advance(kHour / 2);
        QCOMPARE(tokens().idToken, first.idToken);
        QCOMPARE(refreshRequests(), 0);

        // Together with the first half hour this is 3601 seconds after sign-in, one second beyond
        // the token's life of 3600.
        m_clock->advance(kHour / 2 + 1000);
        const CognitoUserPoolTokens fresh = tokens();
        QCOMPARE(refreshRequests(), 1);
        QVERIFY(fresh.idToken != first.idToken);
        // A refresh renews the id token but leaves the refresh token as it was, so the client must
        // keep the one it already has.
        QCOMPARE(fresh.refreshToken, first.refreshToken);
        QVERIFY(fresh.idTokenExpiresAt > m_clock->now().toUTC().addSecs(3500));
        QVERIFY(pool().validateIdToken(fresh.idToken));
        QVERIFY(!pool().validateIdToken(first.idToken));
        // The renewed token must reach the store too, or a restarted client would begin with the
        // expired one.
        QVERIFY(tokenStore().values.begin().value().contains(fresh.idToken));
    }

    // Probes both sides of the refresh margin. Tokens are renewed ahead of their expiry so that
    // one handed out does not run out on its way to a server.
    void tokensCloseToTheirExpiryAreRefreshedFirst()
    {
        signInAsDemo();
        // Leaves the margin plus one second of life, so no refresh is due. Two seconds later the
        // margin minus one second is left, and the next fetch must refresh.
        m_clock->advance(kHour - CognitoAuthClient::kRefreshMarginMs - 1000);
        tokens();
        QCOMPARE(refreshRequests(), 0);
        m_clock->advance(2000);
        tokens();
        QCOMPARE(refreshRequests(), 1);
    }

    // The token still has almost an hour left here, so the refresh can come from the flag alone.
    void forcedRefreshRenewsValidTokens()
    {
        signInAsDemo();
        const QString before = tokens().idToken;
        // Token times count whole seconds. Without this step the new token could be issued in the
        // same second as the old one and come out identical.
        m_clock->advance(1000);
        const AuthSession session = TaskTest::waitForTask(m_client->fetchAuthSession(true));
        QVERIFY(session.requireUserPoolTokens().idToken != before);
        QCOMPARE(refreshRequests(), 1);
    }

    // Failing to refresh is not the same as being signed out: the session still says signed in and
    // carries the error in place of the tokens. This lets the app tell a lost connection from an
    // ended session.
    void sessionThatCannotBeRefreshedCarriesTheError()
    {
        QFETCH(bool, poolReachable);
        QFETCH(QString, kind);
        signInAsDemo();
        if (poolReachable) {
            // Beyond the life of the refresh token as well, so the pool answers and refuses. The
            // constant is in seconds, hence the factor of 1000.
            m_clock->advance(CognitoArea::kRefreshTokenLifetimeSeconds * 1000 + 1000);
        } else {
            // The id token has expired, so a refresh has to be tried, but the server it would go
            // to is gone. From here on pool() must not be used.
            m_clock->advance(kHour + 1000);
            m_backend.reset();
        }
        const AuthSession session = TaskTest::waitForTask(m_client->fetchAuthSession(false));
        QVERIFY(session.isSignedIn);
        QVERIFY(session.userPoolTokensError);
        QCOMPARE(session.userPoolTokensError->kind(), kind);
        // No answer from a pool out of reach.
        QCOMPARE(session.userPoolTokensError->statusCode(), poolReachable ? 400 : 0);
        // The error is held back until the tokens are asked for, and is then thrown to the caller.
        QVERIFY_THROWS_EXCEPTION(AuthException, session.requireUserPoolTokens());
        QCOMPARE(tokenStore().values.size(), 1); // kept for a later attempt, until sign-out
    }
    void sessionThatCannotBeRefreshedCarriesTheError_data()
    {
        QTest::addColumn<bool>("poolReachable");
        QTest::addColumn<QString>("kind");
        QTest::newRow("refresh token expired") << true << "SessionExpiredException";
        QTest::newRow("user pool out of reach") << false << "NetworkException";
    }

    // A second client stands in for a restarted app. It shares only the secure store with the
    // first, so the equal id token shows that the session was read from there and not renewed.
    void sessionOutlivesTheClient()
    {
        signInAsDemo();
        const QString idToken = tokens().idToken;
        std::unique_ptr<CognitoAuthClient> restarted(newClient());
        const AuthSession session = TaskTest::waitForTask(restarted->fetchAuthSession(false));
        QVERIFY(session.isSignedIn);
        QCOMPARE(session.requireUserPoolTokens().idToken, idToken);
    }

    // Sign-out has two halves, clearing the store here and revoking at the pool; both are checked,
    // and a new sign-in must be possible afterwards.
    void signOutRemovesEveryToken()
    {
        signInAsDemo();
        // Taken before signing out, as the client can no longer supply the token that the pool is
        // asked about below.
        const CognitoUserPoolTokens before = tokens();
        TaskTest::waitForTask(m_client->signOut());
        QVERIFY(tokenStore().values.isEmpty());
        QVERIFY(!TaskTest::waitForTask(m_client->fetchAuthSession(false)).isSignedIn);
        const auto signedOut = failureOf(m_client->getCurrentUser());
        QVERIFY(signedOut);
        QCOMPARE(signedOut->kind(), QStringLiteral("SignedOutException"));
        // The refresh token is revoked, and with it the tokens it gave.
        QVERIFY(!pool().validateIdToken(before.idToken));
        // Being the last request also shows that the session and user queries after sign-out were
        // answered without asking the pool.
        const auto revoked = m_backend->server().requestsTo(QStringLiteral("/cognito-idp")).last();
        QCOMPARE(revoked.header("X-Amz-Target"), QByteArray("AWSCognitoIdentityProviderService.RevokeToken"));
        QVERIFY(TaskTest::waitForTask(m_client->signIn(kDemoEmail, kDemoPassword)).isSignedIn);
    }

    // With the server gone the revocation cannot be delivered. Sign-out must still complete
    // without throwing, because waitForTask() would pass an exception on and fail the test.
    void signOutWithoutThePoolStillForgetsTheTokens()
    {
        signInAsDemo();
        m_backend.reset();
        TaskTest::waitForTask(m_client->signOut());
        QVERIFY(tokenStore().values.isEmpty());
        QVERIFY(!TaskTest::waitForTask(m_client->fetchAuthSession(false)).isSignedIn);
    }

    // An expired token makes the fetch start a refresh, which is left pending while sign-out runs
    // to its end. A late answer must not write tokens back into the store, or the user would be
    // signed in again.
    void refreshThatEndsAfterSignOutIsDropped()
    {
        signInAsDemo();
        m_clock->advance(kHour + 1000);
        auto refreshing = TaskTest::start(m_client->fetchAuthSession(false));
        TaskTest::waitForTask(m_client->signOut());
        // The outcome of the overtaken fetch is not checked, but it has to end, and without an
        // exception, before the store is looked at.
        TaskTest::finish(refreshing);
        QVERIFY(tokenStore().values.isEmpty());
        QVERIFY(!TaskTest::waitForTask(m_client->fetchAuthSession(false)).isSignedIn);
    }

    // Uses an account of its own. The last sign-in fails as "user not found" instead of "wrong
    // password", which confirms from the client's side that the account is gone.
    void deleteUserRemovesTheAccountAndTheTokens()
    {
        const QString email = QStringLiteral("leaving@talvio.app");
        pool().addAccount(email, QStringLiteral("Password1!"));
        QVERIFY(TaskTest::waitForTask(m_client->signIn(email, QStringLiteral("Password1!"))).isSignedIn);
        TaskTest::waitForTask(m_client->deleteUser());
        QVERIFY(!pool().hasAccount(email));
        QVERIFY(tokenStore().values.isEmpty());
        const auto failure = failureOf(m_client->signIn(email, QStringLiteral("Password1!")));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("UserNotFoundException"));
    }

    void deleteUserNeedsASignedInUser()
    {
        const auto failure = failureOf(m_client->deleteUser());
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("SignedOutException"));
    }

    // Walks through the authorization code flow with PKCE: the client opens the pages and listens
    // on the loopback port, the visit brings back a code, and the client exchanges it for tokens.
    // The checks tie the steps together through the state and the code verifier.
    void hostedSignInUsesPkceAndStateAndStoresTheTokens()
    {
        QFETCH(AuthProvider, provider);
        QFETCH(QString, identityProvider);
        QFETCH(QString, email);
        auto signingIn = TaskTest::start(m_client->signInWithWebUI(provider));
        // The launch happens some turns of the event loop after the start, so the test has to wait
        // for it before reading the address.
        QVERIFY(QTest::qWaitFor([&] { return !m_launcher->launched.isEmpty(); }, 5000));
        const QUrl authorize = m_launcher->launched.first();
        const QUrlQuery query(authorize);
        auto item
            = [&query](const char* name) { return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
        QCOMPARE(authorize.path(), QStringLiteral("/oauth2/authorize"));
        QCOMPARE(item("response_type"), QStringLiteral("code"));
        QCOMPARE(item("client_id"), pool().appClientId());
        QCOMPARE(item("redirect_uri"), QStringLiteral("http://127.0.0.1:%1/").arg(m_redirectPort));
        // Decoding a query turns "%20" into a space but leaves "+" alone, so this also requires
        // the scopes to be separated by "%20".
        QCOMPARE(item("scope"), QStringLiteral("phone email openid profile aws.cognito.signin.user.admin"));
        QCOMPARE(item("identity_provider"), identityProvider);
        QCOMPARE(item("code_challenge_method"), QStringLiteral("S256"));
        // A SHA-256 hash has 32 bytes, or 256 bits; at 6 bits a character, base64url without
        // padding needs 43. The state below has to be at least that long.
        QCOMPARE(item("code_challenge").size(), 43);
        QVERIFY(item("state").size() >= 43);

        // An answer with another state is refused, and the sign-in waits on.
        QUrl forged(QStringLiteral("http://127.0.0.1:%1/").arg(m_redirectPort));
        forged.setQuery(QStringLiteral("code=stolen&state=forged"));
        QCOMPARE(visit(forged).first, 400);
        QVERIFY(!TaskTest::isDone(signingIn));

        // The visit follows the redirect from the fake pages to the client's listener, so the
        // status and the page are what the user would finally see in the browser.
        const auto [status, page] = visit(authorize);
        QCOMPARE(status, 200);
        QVERIFY(page.contains("You are signed in"));
        QVERIFY(TaskTest::finish(signingIn).isSignedIn);

        const RecordedRequest exchange = m_backend->server().requestsTo(QStringLiteral("/oauth2/token")).first();
        const QUrlQuery form(QString::fromLatin1(exchange.body));
        const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
        // Recomputes the challenge from the verifier sent with the token request. Equality shows
        // that the exchange belongs to the authorize request opened above.
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
            item("code_challenge"));
        // The code from the forged answer must not have been exchanged.
        QCOMPARE(form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded) == QLatin1String("stolen"), false);

        QCOMPARE(tokenStore().values.size(), 1);
        QCOMPARE(claim(tokens().idToken, "email"), email);
        const QList<AuthUserAttribute> attributes = TaskTest::waitForTask(m_client->fetchUserAttributes());
        QCOMPARE(attribute(attributes, QStringLiteral("email")), email);
        // Accounts from a provider carry its name here, which sets them apart from password
        // accounts.
        QVERIFY(attribute(attributes, QStringLiteral("identities")).contains(identityProvider));
        QVERIFY(!attribute(attributes, QStringLiteral("given_name")).isEmpty());
        QVERIFY(!attribute(attributes, QStringLiteral("family_name")).isEmpty());
    }
    void hostedSignInUsesPkceAndStateAndStoresTheTokens_data()
    {
        QTest::addColumn<AuthProvider>("provider");
        QTest::addColumn<QString>("identityProvider");
        QTest::addColumn<QString>("email");
        QTest::newRow("Google") << AuthProvider::google << "Google"
                                << "demo.google@talvio.app";
        QTest::newRow("Apple") << AuthProvider::apple << "SignInWithApple"
                               << "demo.apple@talvio.app";
    }

    // Covers the two ways a hosted sign-in can end when the browser brings nothing back. Each has
    // its own error kind, so the app can stay quiet about a cancellation and report a timeout.
    void hostedSignInThatEndsWithoutAnAnswerFails()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, kind);
        auto signingIn = TaskTest::start(m_client->signInWithWebUI(AuthProvider::google));
        QVERIFY(QTest::qWaitFor([&] { return !m_launcher->launched.isEmpty(); }, 5000));
        if (cancel) {
            m_client->cancelSignInWithWebUI();
        } else {
            // One second short of the limit the sign-in must still be waiting; the next second
            // completes the limit and ends it.
            m_clock->advance(CognitoAuthClient::kHostedSignInTimeoutMs - 1000);
            QVERIFY(!TaskTest::isDone(signingIn));
            m_clock->advance(1000);
        }
        const auto failure = failureOf(signingIn);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind);
        QVERIFY(tokenStore().values.isEmpty());

        // The redirect port is free again: the next sign-in gets as far as the browser.
        m_launcher->launched.clear();
        // The list was emptied just before, so the wait below can be satisfied only by this second
        // launch.
        auto again = TaskTest::start(m_client->signInWithWebUI(AuthProvider::google));
        QVERIFY(QTest::qWaitFor([&] { return !m_launcher->launched.isEmpty(); }, 5000));
        m_client->cancelSignInWithWebUI();
        // Also brings the second sign-in to its end, so that no task is left pending when
        // cleanup() destroys the client.
        QVERIFY(failureOf(again));
    }
    void hostedSignInThatEndsWithoutAnAnswerFails_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("kind");
        QTest::newRow("cancelled") << true << "UserCancelledException";
        QTest::newRow("timed out") << false << "TimeoutException";
    }

    // The browser comes back with a refusal instead of a code.
    void hostedSignInRefusedByThePagesFails()
    {
        auto signingIn = TaskTest::start(m_client->signInWithWebUI(AuthProvider::apple));
        QVERIFY(QTest::qWaitFor([&] { return !m_launcher->launched.isEmpty(); }, 5000));
        const QUrlQuery query(m_launcher->launched.first());
        QUrl denied(QStringLiteral("http://127.0.0.1:%1/").arg(m_redirectPort));
        // The state has to be the one from this sign-in, or the listener would refuse the answer
        // and go on waiting. It is copied in encoded form so that it arrives unchanged.
        denied.setQuery(QStringLiteral("error=access_denied&state=")
            + query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
        // 200 means the listener accepted this as the answer to the sign-in, unlike the 400 for a
        // foreign state; the failure is reported through the task.
        QCOMPARE(visit(denied).first, 200);
        const auto failure = failureOf(signingIn);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), QStringLiteral("HostedUIException"));
        QVERIFY(failure->message().startsWith(QLatin1String("access_denied")));
        QVERIFY(tokenStore().values.isEmpty());
    }

    // Tests the fake pool's own check of the Authorization header, on which the other fake
    // services can rely for the caller's identity. Each row changes one thing about a good token;
    // the empty change leaves it as issued.
    void fakeBackendNamesTheBearerOfAValidIdToken()
    {
        QFETCH(QString, change);
        QFETCH(bool, accepted);
        signInAsDemo();
        const CognitoUserPoolTokens session = tokens();
        QByteArray authorization = "Bearer " + session.idToken.toLatin1();
        if (change == QLatin1String("access token"))
            authorization = "Bearer " + session.accessToken.toLatin1();
        else if (change == QLatin1String("other scheme"))
            authorization = "Basic " + session.idToken.toLatin1();
        else if (change == QLatin1String("signature changed"))
            authorization.chop(2);
        else if (change == QLatin1String("expired"))
            m_clock->advance(kHour + 1000);
        else if (change == QLatin1String("account deleted"))
            TaskTest::waitForTask(m_client->deleteUser());

        // The request is built by hand and given straight to the pool, so the result depends on
        // nothing but the header.
        RecordedRequest request;
        request.headers.append({ "Authorization", authorization });
        const auto identity = pool().identityOf(request);
        QCOMPARE(bool(identity), accepted);
        if (accepted) {
            QCOMPARE(identity->email, kDemoEmail);
            QCOMPARE(identity->userId, claim(session.idToken, "sub"));
        }
    }
    void fakeBackendNamesTheBearerOfAValidIdToken_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as issued") << "" << true;
        QTest::newRow("access token") << "access token" << false;
        QTest::newRow("other scheme") << "other scheme" << false;
        QTest::newRow("signature changed") << "signature changed" << false;
        QTest::newRow("expired") << "expired" << false;
        QTest::newRow("account deleted") << "account deleted" << false;
    }

    // Checks the fake pages themselves, so that a client sending a poor authorize request would
    // fail against them. An error either travels back to the app through the redirect or, if the
    // redirect is unknown, stays on the page.
    void fakeHostedPagesRefuseWhatTheyCannotTrust()
    {
        QFETCH(QString, query);
        QFETCH(QString, redirect);
        QFETCH(int, status);
        QFETCH(QString, error);
        // The refusals that go back to the app arrive at a listener of this test.
        OAuthLoopbackListener listener(QStringLiteral("/"), QStringLiteral("s"));
        QVERIFY(listener.listen(m_redirectPort));
        // An empty redirect in a row means the registered one. The 200 in those rows is the
        // listener's answer after the redirect, not approval by the pages.
        QCOMPARE(visit(authorizeUrl(query, redirect.isEmpty() ? redirectUri() : redirect)).first, status);
        QCOMPARE(listener.error(), error);
        QVERIFY(listener.code().isEmpty());
    }
    void fakeHostedPagesRefuseWhatTheyCannotTrust_data()
    {
        // 43 characters is the length of a real S256 challenge, so the rows that use it are not
        // refused for its form.
        const QString pkce = QStringLiteral("&code_challenge=%1&code_challenge_method=S256").arg(QString(43, u'A'));
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("without PKCE") << "identity_provider=Google"
                                      << "" << 200 << "invalid_request";
        QTest::newRow("plain PKCE") << QStringLiteral("identity_provider=Google&code_challenge=%1&"
                                                      "code_challenge_method=plain")
                                           .arg(QString(43, u'A'))
                                    << "" << 200 << "invalid_request";
        QTest::newRow("unknown provider") << "identity_provider=Facebook" + pkce << "" << 200 << "invalid_request";
        // With an unknown redirect the pages must not send the browser on, not even with an error.
        // The visit ends in 400 and the listener has heard nothing, so its error stays empty.
        QTest::newRow("redirect elsewhere")
            << "identity_provider=Google" + pkce << "https://evil.example/" << 400 << "";
    }

    // Obtains a real code through the pages and then redeems it twice with the same form. The
    // first answer depends on the row; the second must be refused in each.
    void fakeTokenEndpointTakesEachCodeOnceWithItsVerifier()
    {
        QFETCH(QString, verifier);
        QFETCH(QString, redirect);
        QFETCH(QString, error);
        // The PKCE standard asks for at least 43 characters, so this is the shortest verifier
        // allowed. The wrong one in the data has the same length and differs only in content.
        const QString rightVerifier = QString(43, u'v');
        const QString challenge
            = QString::fromLatin1(QCryptographicHash::hash(rightVerifier.toLatin1(), QCryptographicHash::Sha256)
                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        OAuthLoopbackListener listener(QStringLiteral("/"), QStringLiteral("s"));
        QVERIFY(listener.listen(m_redirectPort));
        const QString query
            = QStringLiteral("identity_provider=Google&code_challenge_method=S256&code_challenge=") + challenge;
        QCOMPARE(visit(authorizeUrl(query, redirectUri())).first, 200);
        QVERIFY(!listener.code().isEmpty());

        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        form.addQueryItem(QStringLiteral("client_id"), pool().appClientId());
        form.addQueryItem(QStringLiteral("code"), listener.code());
        // Encoded by hand because the query class takes percent sequences in an added value as
        // already encoded and keeps them. The redirect must equal the one of the authorize
        // request, which is what the third row breaks.
        form.addQueryItem(QStringLiteral("redirect_uri"),
            QString::fromLatin1(QUrl::toPercentEncoding(redirect.isEmpty() ? redirectUri() : redirect)));
        form.addQueryItem(QStringLiteral("code_verifier"), verifier.isEmpty() ? rightVerifier : verifier);
        const QByteArray body = form.toString(QUrl::FullyEncoded).toLatin1();
        const Json first = postForm(QStringLiteral("/oauth2/token"), body);
        // An answer without an error reads as an empty string and so matches the row that expects
        // success; tokens must be present in exactly that case.
        QCOMPARE(QString::fromStdString(first.value("error", "")), error);
        QCOMPARE(first.contains("id_token"), error.isEmpty());
        // Whatever the outcome, the code is spent.
        QCOMPARE(postForm(QStringLiteral("/oauth2/token"), body).value("error", ""), "invalid_grant");
    }
    void fakeTokenEndpointTakesEachCodeOnceWithItsVerifier_data()
    {
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("error");
        QTest::newRow("right verifier") << ""
                                        << ""
                                        << "";
        QTest::newRow("wrong verifier") << QString(43, u'w') << ""
                                        << "invalid_grant";
        QTest::newRow("other redirect") << ""
                                        << "http://127.0.0.1:1/"
                                        << "invalid_grant";
    }

    // Port 0 takes any free port; what matters is the address. Bound to loopback, the listener
    // cannot be reached from other machines on the network.
    void loopbackListenerTakesOnlyThisMachine()
    {
        OAuthLoopbackListener listener(QStringLiteral("/"), QStringLiteral("state"));
        QVERIFY(listener.listen(0));
        QCOMPARE(listener.serverAddress(), QHostAddress(QHostAddress::LocalHost));
    }

    // Another program cannot hold the sign-in up: connections past the limit are refused at
    // once, and one that never finishes its request is dropped after a while; the browser's
    // answer gets through afterwards.
    void loopbackListenerDropsIdleAndSurplusConnections()
    {
        OAuthLoopbackListener listener(QStringLiteral("/"), QStringLiteral("s"));
        QVERIFY(listener.listen(0));
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // Fills every place the listener has. The clock stands still during the loop, so the
        // connections also share one idle deadline.
        for (int i = 0; i < OAuthLoopbackListener::kMaxConnections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, listener.serverPort());
            QVERIFY(socket->waitForConnected(2000));
            // Ends the request line but not the headers, which need an empty line. The request
            // stays unfinished and the connection keeps its place.
            socket->write("GET /?state=s HTTP/1.1\r\n");
            idle.push_back(std::move(socket));
        }
        QTRY_COMPARE(listener.openConnections(), OAuthLoopbackListener::kMaxConnections);
        QTcpSocket surplus;
        surplus.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        // The socket left this state when it began to connect, so reaching it again means the
        // listener closed the connection. The count below shows that no earlier connection was
        // given up for it.
        QTRY_COMPARE(surplus.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(listener.openConnections(), OAuthLoopbackListener::kMaxConnections);

        // One millisecond before the deadline. The short real wait lets pending events run, so a
        // connection dropped too early would show up in the next check.
        m_clock->advance(OAuthLoopbackListener::kIdleTimeoutMs - 1);
        QTest::qWait(20);
        QCOMPARE(idle.front()->state(), QAbstractSocket::ConnectedState);
        m_clock->advance(1);
        for (const auto& socket : idle)
            QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(listener.openConnections(), 0);

        // The places are free again, and an ordinary answer with the right state is taken.
        QCOMPARE(
            visit(QUrl(QStringLiteral("http://127.0.0.1:%1/?state=s&code=c1").arg(listener.serverPort()))).first, 200);
        QCOMPARE(listener.outcome(), OAuthLoopbackListener::Outcome::code);
        QCOMPARE(listener.code(), QStringLiteral("c1"));
    }

    // Feeds the client raw answers and checks how it turns them into a kind and a message. A
    // server of its own is needed because the fake pool would not send such bodies.
    void userPoolErrorsLoseTheirPrefix()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.on("POST", QStringLiteral("/cognito-idp"), FakeResponse::rawJson(body, status));
        CognitoAuthClient client;
        // The pool's usual configuration with the address swapped, so requests reach the canned
        // server. The operation used below needs no signed-in user.
        client.configure(pool().clientConfiguration(m_redirectPort, server.baseUrl()));
        const auto failure = failureOf(client.resendSignUpCode(kDemoEmail));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind);
        QCOMPARE(failure->message(), message);
        // Every error read from an answer carries the answer's status.
        QCOMPARE(failure->statusCode(), status);
    }
    void userPoolErrorsLoseTheirPrefix_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The kind is the part after "#", here "LimitExceededException"; callers compare this
        // short name.
        QTest::newRow("name with a prefix")
            << 400
            << QByteArray(R"({"__type":"com.amazonaws.cognito.identity.idp.model#LimitExceededException",)"
                          R"("message":"Attempt limit exceeded, please try after some time."})")
            << "LimitExceededException"
            << "Attempt limit exceeded, please try after some time.";
        // The text may come under "message" or "Message", and both must be read.
        QTest::newRow("Message with a capital")
            << 400 << QByteArray(R"({"__type":"TooManyRequestsException","Message":"Rate exceeded"})")
            << "TooManyRequestsException"
            << "Rate exceeded";
        // Without a usable error name the client falls back to NetworkException and a message of
        // its own that includes the status.
        QTest::newRow("not the pool's answer") << 502 << QByteArray("<html>Bad gateway</html>") << "NetworkException"
                                               << "The user pool answered with status 502.";
        // This is valid JSON, but an array and not an object, so it cannot be a pool answer. A
        // status of 200 does not turn it into a success.
        QTest::newRow("success that is not JSON") << 200 << QByteArray("[1,2]") << "NetworkException"
                                                  << "The user pool answered with a body that is not JSON.";
        QTest::newRow("throttled without a name") << 429 << QByteArray("{}") << "NetworkException"
                                                  << "The user pool answered with status 429.";
        // A server error that names itself keeps its name; the fallback is for answers without
        // one.
        QTest::newRow("failing") << 500 << QByteArray(R"({"__type":"InternalErrorException","message":"Oops"})")
                                 << "InternalErrorException"
                                 << "Oops";
    }

    // The call goes through the plugin interface, as the app would make it. An operation a plugin
    // leaves out must fail with a clear code and the operation's name.
    void operationsAPluginDoesNotAnswerFailAsUnimplemented()
    {
        FakeAuthClient fake;
        AuthClientPlugin& sessionOnly = fake;
        QVERIFY(!sessionOnly.isConfigured());
        try {
            TaskTest::waitForTask(sessionOnly.signIn(kDemoEmail, kDemoPassword));
            // Reached only when nothing was thrown; without it, a call that succeeded would let
            // the test pass.
            QFAIL("expected unimplemented");
        } catch (const MissingPluginException& e) {
            QCOMPARE(e.code(), QStringLiteral("unimplemented"));
            QVERIFY(e.message().contains(QLatin1String("signIn")));
        }
    }

    // Uses a separate, unregistered client because the one from init() is already configured. An
    // operation before that step fails with an error of its own kind.
    void configurationIsTakenOnce()
    {
        CognitoAuthClient client;
        QVERIFY(!client.isConfigured());
        const auto notConfigured = failureOf(client.signIn(kDemoEmail, kDemoPassword));
        QVERIFY(notConfigured);
        QCOMPARE(notConfigured->kind(), QStringLiteral("ConfigurationException"));
        // This is the build's own configuration, not the fake pool's, so no operation may be
        // started on this client from here on.
        QVERIFY(client.configure(amplifyconfig()));
        QVERIFY(client.isConfigured());
        // A second attempt is answered with false, not with an exception; exceptions are for
        // configurations that cannot be used.
        QVERIFY(!client.configure(amplifyconfig()));
    }

    // A refusal must also leave the client unconfigured, so that a later call with a usable
    // configuration is not taken for a second one.
    void unusableConfigurationIsRefused()
    {
        QFETCH(QString, configuration);
        CognitoAuthClient client;
        QVERIFY_THROWS_EXCEPTION(AuthException, client.configure(configuration));
        QVERIFY(!client.isConfigured());
    }
    void unusableConfigurationIsRefused_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::newRow("not JSON") << "{";
        QTest::newRow("no user pool") << R"({"auth":{"plugins":{"awsCognitoAuthPlugin":{}}}})";
        // Starts from a configuration that is otherwise complete, so that the plain http addresses
        // are what gets it refused.
        QString plainHttp = amplifyconfig();
        plainHttp.replace(QStringLiteral(TALVIO_DEV_API_BASE_URL), QStringLiteral("http://pool.example.com"));
        // The search text must match the generated configuration down to the space after the
        // colon. A replacement that finds nothing changes nothing and gives no notice, so this
        // line has to follow any change in that format.
        plainHttp.replace(QStringLiteral("\"WebDomain\": \"" TALVIO_PROD_COGNITO_HOSTED_DOMAIN "\""),
            QStringLiteral("\"WebDomain\": \"http://pool.example.com\""));
        QTest::newRow("plain http off this machine") << plainHttp;
    }
};

#include "tests/support/test_registration.h"
// No window is needed, just an event loop. As the test class is declared in a .cpp file, its
// generated meta-object code has to be included below.
TALVIO_TEST_GUILESS_MAIN(TestCognitoAuthClient)
#include "tst_cognito_auth_client.moc"
