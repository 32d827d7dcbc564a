/*
 * Checks the phone verification, invite, referral and account lookup services over real HTTP on
 * two levels. The table tests script single replies on the fixture's local server and pin down how
 * each status and body is turned into a result, along with the exact request sent. The later tests
 * start the fake backend and follow whole flows, where one call's outcome decides the next. The
 * services find their server through the base URL override in EnvConfig, which is shared state, so
 * a fixture must exist before a service is called. Results are mostly flattened to text by the
 * show() overloads and compared as one string.
 */
#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/invite_code_service.h"
#include "app/services/api/phone_verification_service.h"
#include "app/services/api/referral_service.h"
#include "app/services/api/user_lookup_service.h"
#include "app/services/api/user_service.h"
#include "host/plugins/cognito_auth_client.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/verification_area.h"
#include "tools/fake-backend/wallet_area.h"

#include <QTest>

namespace {

QString verificationEndpointsValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(600);
}

// couldNotCheck is tested first and hides the other fields. Otherwise the flags print as 1 or 0
// and a missing id as a dash: an existing, confirmed account without an id gives "exists 1, verify
// 0, id -".
QString show(const UserExistsResult& r)
{
    if (r.couldNotCheck)
        return QStringLiteral("could not check");
    return QStringLiteral("exists %1, verify %2, id %3")
        .arg(r.exists)
        .arg(r.needsVerification)
        .arg(r.userId.value_or("-"));
}

// Prints success, autoVerified and the error in that order, so "1 1 -" is an auto-verified number
// with no error. The free text goes in last because a chained arg() would also replace a place
// marker inside text already inserted.
QString show(const SendCodeResult& r)
{
    return QStringLiteral("%1 %2 %3").arg(r.success).arg(r.autoVerified).arg(r.error.value_or("-"));
}

QString show(const VerifyCodeResult& r)
{
    return QStringLiteral("%1 %2").arg(r.success).arg(r.error.value_or("-"));
}

// Two kinds of success meet here. A failed response prints only its error, while a successful one
// prints the fields of its body, whose own success flag may still be false: "0 0 0 0" is a good
// response with nothing granted. data() is dereferenced only once success() has been checked.
QString show(const ApiResponse<InviteCompletionResult>& r)
{
    if (!r.success())
        return r.error().value_or("<no error>");
    const InviteCompletionResult& d = *r.data();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(d.success)
        .arg(d.inviterCredited)
        .arg(d.inviteeCredited)
        .arg(d.coinsAwarded);
}

// Expected both for a scripted 409 with a known error code and for the fake backend's refusal of a
// number that another account has verified.
const QString kAlreadyAssociated = QStringLiteral(
    "This phone number is already associated with another account. Please use a different number or sign in "
    "with your existing account.");
// The phone operations give this same text when offline and when a reply body that they need
// cannot be read.
const QString kNetworkError = QStringLiteral("Network error. Please check your connection.");

// The fake backend with the app pointed at it.
struct BackendFixture {
    // Declared before the backend, so it is built first and destroyed last.
    ApiTestFixture f;
    FakeBackend backend;

    BackendFixture()
    {
        // This body runs after f has been built, so the override set here is the one in force and
        // the services reach the backend instead of f.server.
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
    }
    CognitoArea& pool() { return backend.area<CognitoArea>(); }
    // A new confirmed account, signed in: {user id, ID token}.
    QPair<QString, QString> signUp(const QString& email)
    {
        // The account has to be in the pool before the sign-in below, which names it by e-mail
        // alone.
        const QString userId = pool().addAccount(email, QStringLiteral("Secret123!"));
        return { userId, pool().signInIdToken(email) };
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. A test builds its fixture as a local, so a table test starts afresh for
// each row and no scripted reply or recorded request carries over.
class TestVerificationEndpoints : public QObject {
    Q_OBJECT

private slots:
    // ---- PhoneVerificationService ----

    void phoneStatusIsVerifiedOnlyWhenTheBackendSaysSo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, verified);
        ApiTestFixture f;
        // The route is a pattern with one path segment for the id, which is why the slash in "u/1"
        // below has to arrive escaped.
        f.server.on("GET", "/user/{id}/phone-verification-status", FakeResponse::reply(status, body));
        const PhoneVerificationStatus read = TaskTest::waitForTask(
            PhoneVerificationService::checkPhoneVerificationStatus(verificationEndpointsValidToken(), "u/1"));
        QCOMPARE(read.phoneVerified, verified);
        // Compares the undecoded path: an unescaped slash would split the id into two segments and
        // ask for a different resource.
        QCOMPARE(f.server.requests().last().rawPath, QByteArray("/user/u%2F1/phone-verification-status"));
    }
    void phoneStatusIsVerifiedOnlyWhenTheBackendSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("verified");
        QTest::newRow("200 true") << 200 << QByteArray(R"({"phone_verified":true,"phone_number":"+1"})") << true;
        QTest::newRow("200 absent") << 200 << QByteArray(R"({"phone_number":null})") << false;
        // A text value is not converted to a boolean, so "yes" counts as not verified.
        QTest::newRow("200 wrong kind") << 200 << QByteArray(R"({"phone_verified":"yes"})") << false;
        // One field of the wrong type voids the whole reply, even though phone_verified itself is
        // true.
        QTest::newRow("200 number wrong kind")
            << 200 << QByteArray(R"({"phone_verified":true,"phone_number":1})") << false;
        // The body claims a verified number, but a status other than 200 outweighs it.
        QTest::newRow("404") << 404 << QByteArray(R"({"phone_verified":true})") << false;
        QTest::newRow("500") << 500 << QByteArray(R"({"phone_verified":true})") << false;
        QTest::newRow("200 HTML") << 200 << QByteArray("<html></html>") << false;
    }

    void sendingACode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        ApiTestFixture f;
        f.server.on("POST", "/phone/send-verification-code", FakeResponse::reply(status, body));
        const SendCodeResult sent = TaskTest::waitForTask(
            PhoneVerificationService::sendVerificationCode(verificationEndpointsValidToken(), "+14155550123", "u-1"));
        QCOMPARE(show(sent), result);
        // The comparison is byte for byte, so the order of the keys and the absence of spaces are
        // part of what is checked.
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"phone_number":"+14155550123","user_id":"u-1"})"));
    }
    void sendingACode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("200") << 200 << QByteArray(R"({"message":"sent"})") << "1 0 -";
        QTest::newRow("200 auto-verified") << 200 << QByteArray(R"({"auto_verified":true})") << "1 1 -";
        // A flag of the wrong type is merely read as false here and the send still succeeds. The
        // row below differs: a message of the wrong type makes the whole reply unreadable.
        QTest::newRow("200 auto-verified as text") << 200 << QByteArray(R"({"auto_verified":"true"})") << "1 0 -";
        QTest::newRow("200 message not text") << 200 << QByteArray(R"({"message":5})") << "0 0 " + kNetworkError;
        // With no error text in the body, the message is chosen by status. When the body has one,
        // as in the next row, the backend's text wins.
        QTest::newRow("400 bare") << 400 << QByteArray("{}") << "0 0 Invalid phone number";
        QTest::newRow("400 error") << 400 << QByteArray(R"({"error":"Use +country"})") << "0 0 Use +country";
        QTest::newRow("400 error not text") << 400 << QByteArray(R"({"error":["x"]})") << "0 0 " + kNetworkError;
        // A known error_code takes precedence over the error text sent with it, so "Other text"
        // must not reach the user. With an unknown code, as in the "409 error" row, the backend's
        // text is shown.
        QTest::newRow("409 known code") << 409
                                        << QByteArray(R"({"error_code":"PHONE_ALREADY_EXISTS","error":"Other text"})")
                                        << "0 0 " + kAlreadyAssociated;
        QTest::newRow("409 bare") << 409 << QByteArray("{}") << "0 0 Phone number already in use";
        QTest::newRow("409 error") << 409 << QByteArray(R"({"error_code":"OTHER","error":"Yours already"})")
                                   << "0 0 Yours already";
        // This status is settled without parsing the body, so HTML does not turn it into the
        // network error that the "400 HTML" row gets.
        QTest::newRow("429 unread body") << 429 << QByteArray("<html></html>")
                                         << "0 0 Too many attempts. Please wait before trying again.";
        QTest::newRow("500") << 500 << QByteArray("{}") << "0 0 Failed to send verification code. Please try again.";
        QTest::newRow("400 HTML") << 400 << QByteArray("<html></html>") << "0 0 " + kNetworkError;
    }

    void verifyingACode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        ApiTestFixture f;
        f.server.on("POST", "/phone/verify-code", FakeResponse::reply(status, body));
        const VerifyCodeResult verified = TaskTest::waitForTask(
            PhoneVerificationService::verifyCode(verificationEndpointsValidToken(), "123456", "+14155550123", "u-1"));
        QCOMPARE(show(verified), result);
        // The call takes the code before the phone number while the body lists the number first.
        // Both are strings, so only this comparison would notice them being swapped.
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"phone_number":"+14155550123","code":"123456","user_id":"u-1"})"));
    }
    void verifyingACode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("200") << 200 << QByteArray(R"({"message":"ok"})") << "1 -";
        // An empty body counts as one without an error text and gives the default message for the
        // status, not the network error.
        QTest::newRow("400 bare") << 400 << QByteArray() << "0 Invalid verification code";
        QTest::newRow("400 error") << 400 << QByteArray(R"({"error":"Wrong code"})") << "0 Wrong code";
        // Like 429 when sending, 410 is decided by the status alone.
        QTest::newRow("410 unread body") << 410 << QByteArray("<html></html>")
                                         << "0 Verification code has expired. Please request a new one.";
        QTest::newRow("503") << 503 << QByteArray("{}") << "0 Verification failed. Please try again.";
        QTest::newRow("200 HTML") << 200 << QByteArray("<html></html>") << "0 " + kNetworkError;
    }

    // Offline, nothing is sent: the toast shows and each operation answers its failure.
    void phoneOperationsOffline()
    {
        ApiTestFixture f;
        f.connectivity->setOnline(false);
        // Has to exist before the first call, as the toasts of all three calls are counted at the
        // end.
        LogCapture logs;
        QVERIFY(!TaskTest::waitForTask(
            PhoneVerificationService::checkPhoneVerificationStatus(verificationEndpointsValidToken(), "u"))
                     .phoneVerified);
        QCOMPARE(show(TaskTest::waitForTask(
                     PhoneVerificationService::sendVerificationCode(verificationEndpointsValidToken(), "+1", "u"))),
            "0 0 " + kNetworkError);
        QCOMPARE(show(TaskTest::waitForTask(
                     PhoneVerificationService::verifyCode(verificationEndpointsValidToken(), "1", "+1", "u"))),
            "0 " + kNetworkError);
        // Shows that the failures come from the connectivity check and not from a request that
        // went wrong.
        QCOMPARE(f.server.requestCount(), 0);
        // One toast for each of the three calls, including the status check, whose result above
        // shows only an unverified number.
        QCOMPARE(logs.linesStartingWith("Toast (macOS): No Internet Connection").size(), 3);
    }

    // ---- InviteCodeService ----

    void completingAnInvite()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        ApiTestFixture f;
        f.server.on("POST", "/invite/complete", FakeResponse::reply(status, body));
        QCOMPARE(show(TaskTest::waitForTask(InviteCodeService::instance().completeInvite("JOIN42", "u-2"))), result);
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.body, QByteArray(R"({"code":"JOIN42","new_user_id":"u-2"})"));
        // Completing an invite is sent without a token; the new user is identified only by
        // new_user_id in the body.
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
    }
    void completingAnInvite_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("201")
            << 201
            << QByteArray(
                   R"({"success":true,"inviter_credited":true,"invitee_credited":false,"coins_awarded":10,"message":"ok"})")
            << "1 1 0 10";
        // Absent fields fall back to false and zero, so the response succeeds while its own
        // success flag is false.
        QTest::newRow("200 bare") << 200 << QByteArray("{}") << "0 0 0 0";
        // An unreadable body under a success status gives the general message, whereas under an
        // error status, as in "400 not JSON", it gives the status number.
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html></html>") << "Failed to complete invite";
        QTest::newRow("200 wrong kind") << 200 << QByteArray(R"({"coins_awarded":"10"})")
                                        << "Failed to complete invite";
        QTest::newRow("400 not JSON") << 400 << QByteArray("oops") << "Error 400";
        QTest::newRow("400 message") << 400 << QByteArray(R"({"message":"Code used up"})") << "Code used up";
        // When both texts are present, error is preferred to message; message alone is used in the
        // row above.
        QTest::newRow("404 error first") << 404 << QByteArray(R"({"error":"Unknown code","message":"m"})")
                                         << "Unknown code";
        QTest::newRow("409 bare") << 409 << QByteArray("{}") << "Error 409";
    }

    void completingAnInviteWithoutANetwork()
    {
        ApiTestFixture f;
        f.connectivity->setOnline(false);
        // While offline, the result names the missing connection. The second half goes back online
        // but points at a closed port, so the attempt itself fails and gives the general message
        // instead.
        QCOMPARE(show(TaskTest::waitForTask(InviteCodeService::instance().completeInvite("A", "u"))),
            QStringLiteral("No Internet Connection"));
        f.connectivity->setOnline(true);
        EnvConfig::setApiBaseUrlOverride(FakeHttpServer::closedBaseUrl().toString());
        QCOMPARE(show(TaskTest::waitForTask(InviteCodeService::instance().completeInvite("A", "u"))),
            QStringLiteral("Failed to complete invite"));
    }

    // ---- ReferralService ----

    void referrals()
    {
        ApiTestFixture f;
        // The replies are handed out in call order, so the calls below must keep their order. The
        // second body still says valid, which shows that the 403 alone makes the call fail.
        f.server.onSequence("POST", "/referral/validate",
            { FakeResponse::json({ { "valid", true } }), FakeResponse::json({ { "valid", true } }, 403) });
        f.server.onSequence(
            "POST", "/referral/track-download/{id}", { FakeResponse::empty(200), FakeResponse::json({}, 500) });
        const QString token = verificationEndpointsValidToken();

        QVERIFY(TaskTest::waitForTask(ReferralService::validateReferral("u-2", "JOIN42", token)).at("valid") == true);
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"referral_code":"JOIN42","new_user_id":"u-2"})"));
        // Referral failures arrive as exceptions, not as result values, so their text is read
        // through failureText.
        QCOMPARE(TaskTest::failureText(ReferralService::validateReferral("u-2", "JOIN42", token)),
            QStringLiteral("Exception: Referral validation failed: 403"));

        TaskTest::waitForTask(ReferralService::trackDownload(token, "u/2"));
        QCOMPARE(f.server.requests().last().rawPath, QByteArray("/referral/track-download/u%2F2"));
        // Tracking sends no body; the user is named by the path alone, with the slash escaped as
        // for the phone status.
        QVERIFY(f.server.requests().last().body.isEmpty());
        QCOMPARE(TaskTest::failureText(ReferralService::trackDownload(token, "u-2")),
            QStringLiteral("Exception: Failed to track referral download: 500"));

        // Both scripted sequences have been used up by now. The different exception text shows
        // that being offline is reported apart from an error status.
        f.connectivity->setOnline(false);
        QCOMPARE(TaskTest::failureText(ReferralService::validateReferral("u-2", "JOIN42", token)),
            QStringLiteral("SocketException: No internet connection"));
    }

    // ---- UserLookupService ----

    // The backend answers first; where it denies the account or cannot answer, the user pool is
    // asked by resending the sign-up code.
    void lookupRows()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, poolError);
        QFETCH(bool, asksThePool);
        QFETCH(QString, result);
        ApiTestFixture f;
        // Status 0 is the table's marker for offline. The route below is still registered but is
        // not reached.
        if (status == 0)
            f.connectivity->setOnline(false);
        f.server.on("POST", "/checkUserExists", FakeResponse::reply(status, body));
        if (!poolError.isEmpty()) {
            // Splits "code: message" into its two halves, so "UserNotFoundException: User does not
            // exist." gives the exception code and its text. A message that itself contained a
            // colon and a space would be cut short.
            const QStringList parts = poolError.split(QStringLiteral(": "));
            f.auth->resendSignUpCodeError = AuthException(parts.value(0), parts.value(1));
        }

        const UserExistsResult found = TaskTest::waitForTask(UserLookupService::checkUserExists("ada@example.com"));
        QCOMPARE(show(found), result);
        // The fake records the address even when the resend is set to fail, so this tells whether
        // the pool was asked, whatever it answered.
        QCOMPARE(f.auth->resentSignUpCodes, asksThePool ? QStringList { "ada@example.com" } : QStringList());
        // Nothing was sent while offline, and last() must not be called on an empty list.
        if (status != 0) {
            const RecordedRequest sent = f.server.requests().last();
            QCOMPARE(sent.body, QByteArray(R"({"email":"ada@example.com"})"));
            QVERIFY(!sent.hasHeader("Authorization"));
        }
    }
    void lookupRows_data()
    {
        QTest::addColumn<int>("status"); // 0: offline
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("poolError"); // empty: the resend succeeds
        QTest::addColumn<bool>("asksThePool");
        QTest::addColumn<QString>("result");
        // Carries a user id although it denies the account, so a result with u-9 shows that the
        // backend's own answer was kept.
        const QByteArray denied = R"({"exists":false,"needsVerification":false,"userId":"u-9"})";
        const QString notFound = QStringLiteral("UserNotFoundException: User does not exist.");
        const QString confirmed = QStringLiteral("InvalidParameterException: User is already confirmed.");
        const QString network = QStringLiteral("NetworkException: The user pool cannot be reached");

        QTest::newRow("200 exists, unconfirmed")
            << 200 << QByteArray(R"({"exists":true,"needsVerification":true,"userId":"u-1"})") << "" << false
            << "exists 1, verify 1, id u-1";
        QTest::newRow("200 exists") << 200 << QByteArray(R"({"exists":true})") << "" << false
                                    << "exists 1, verify 0, id -";
        // Reads as no account, yet the pool is not asked, unlike with the denied body in the rows
        // below.
        QTest::newRow("200 without exists") << 200 << QByteArray("{}") << "" << false << "exists 0, verify 0, id -";
        // The pool can only resend a code to an account waiting for confirmation, so success
        // overrules the backend: the account exists and needs verification. The id is dropped
        // because the pool supplies none.
        QTest::newRow("200 denied, pool sends a code") << 200 << denied << "" << true << "exists 1, verify 1, id -";
        QTest::newRow("200 denied, pool: already confirmed")
            << 200 << denied << confirmed << true << "exists 1, verify 0, id -";
        QTest::newRow("200 denied, pool: no user") << 200 << denied << notFound << true << "exists 0, verify 0, id u-9";
        // The backend did answer, so its denial stands when the pool cannot be reached. Compare
        // "500, pool unreachable", where neither side answered and the lookup stays undecided.
        QTest::newRow("200 denied, pool unreachable")
            << 200 << denied << network << true << "exists 0, verify 0, id u-9";
        // A reply of the wrong type counts as no answer, not as a denial, so the pool decides.
        QTest::newRow("200 wrong kind, pool: no user")
            << 200 << QByteArray(R"({"exists":"no"})") << notFound << true << "exists 0, verify 0, id -";
        QTest::newRow("404, pool sends a code") << 404 << QByteArray() << "" << true << "exists 1, verify 1, id -";
        QTest::newRow("500, pool: already confirmed")
            << 500 << QByteArray("{}") << confirmed << true << "exists 1, verify 0, id -";
        // Shares its exception code with the already confirmed case but means no account here, so
        // the message text has to be examined as well as the code.
        QTest::newRow("500, pool: other parameter error")
            << 500 << QByteArray("{}") << "InvalidParameterException: Username should be an email." << true
            << "exists 0, verify 0, id -";
        QTest::newRow("500, pool: no user")
            << 500 << QByteArray("{}") << notFound << true << "exists 0, verify 0, id -";
        QTest::newRow("502 HTML, pool sends a code")
            << 502 << QByteArray("<html></html>") << "" << true << "exists 1, verify 1, id -";
        // Neither could answer: the lookup says so instead of "no account".
        QTest::newRow("500, pool unreachable") << 500 << QByteArray("{}") << network << true << "could not check";
        // A refusal for too many attempts says nothing about the account, so it must not be read
        // as "no account".
        QTest::newRow("500, pool busy") << 500 << QByteArray("{}")
                                        << "LimitExceededException: Attempt limit exceeded, please try after some time."
                                        << true << "could not check";
        // The pool is asked even when the device is offline; its network error then leaves the
        // result undecided.
        QTest::newRow("offline") << 0 << QByteArray() << network << true << "could not check";
    }

    // Without an authentication client at all, a failed backend leaves the lookup undecided.
    void lookupWithoutAnAuthenticationClient()
    {
        ApiTestFixture f;
        // Must follow the fixture's construction. With no client registered and the API address
        // closed below, neither source can answer.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel));
        EnvConfig::setApiBaseUrlOverride(FakeHttpServer::closedBaseUrl().toString());
        QCOMPARE(show(TaskTest::waitForTask(UserLookupService::checkUserExists("ada@example.com"))),
            QStringLiteral("could not check"));
    }

    // ---- against the fake backend ----

    // The backend answers from the user pool's accounts; when it cannot be reached, the real
    // authentication client asks the pool, which e-mails an unconfirmed account a new code.
    void lookupAgainstTheFakeBackend()
    {
        BackendFixture b;
        b.pool().addAccount("new@example.com", "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        auto* client = new CognitoAuthClient;
        // The hosted sign-in pages are not used here: any loopback port will do.
        client->configure(b.pool().clientConfiguration(53682));
        // Ownership passes to the registry here, so the raw pointer must not be deleted in this
        // test. It is kept only to configure the client before it is registered.
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
        const QString demoId = b.pool().accountState(QString::fromLatin1(CognitoArea::kDemoEmail))->userId;

        const auto lookup = [](const QString& email) {
            return show(TaskTest::waitForTask(UserLookupService::checkUserExists(email)));
        };
        QCOMPARE(lookup(QString::fromLatin1(CognitoArea::kDemoEmail)), "exists 1, verify 0, id " + demoId);
        // The account was added in lower case, so this also shows that the backend ignores case in
        // e-mail addresses.
        QCOMPARE(
            lookup("NEW@example.com"), "exists 1, verify 1, id " + b.pool().accountState("new@example.com")->userId);
        QCOMPARE(lookup("nobody@example.com"), QStringLiteral("exists 0, verify 0, id -"));
        // Read before the backend is cut off, to be compared with the code that the resend
        // creates.
        const QString firstCode = b.pool().confirmationCode("new@example.com");

        // Only the API address is closed. The client keeps its own configuration for the pool,
        // which is still running inside the same fake backend.
        EnvConfig::setApiBaseUrlOverride(FakeHttpServer::closedBaseUrl().toString());
        // Same account as before, but now without an id, because the answer comes from the pool's
        // resend error and not from the backend.
        QCOMPARE(lookup(QString::fromLatin1(CognitoArea::kDemoEmail)), QStringLiteral("exists 1, verify 0, id -"));
        QCOMPARE(lookup("new@example.com"), QStringLiteral("exists 1, verify 1, id -"));
        // A changed code proves that the lookup really reached the pool and had a new one issued.
        QVERIFY(b.pool().confirmationCode("new@example.com") != firstCode);
        QCOMPARE(lookup("nobody@example.com"), QStringLiteral("exists 0, verify 0, id -"));
    }

    // A code is printed, checked and spent; a verified number cannot be claimed by someone else.
    void phoneVerificationAgainstTheFakeBackend()
    {
        BackendFixture b;
        const auto [ada, adaToken] = b.signUp("ada@example.com");
        const auto [bo, boToken] = b.signUp("bo@example.com");
        const QString number = QStringLiteral("+14155550123");
        VerificationArea& verification = b.backend.area<VerificationArea>();

        QVERIFY(!TaskTest::waitForTask(PhoneVerificationService::checkPhoneVerificationStatus(adaToken, ada))
                     .phoneVerified);
        LogCapture logs;
        QCOMPARE(show(TaskTest::waitForTask(PhoneVerificationService::sendVerificationCode(adaToken, number, ada))),
            QStringLiteral("1 0 -"));
        const QString code = verification.verificationCode(number);
        QVERIFY(logs.lines().join('\n').contains(code));
        // The wrong attempt must not use up the real code, which is accepted by the next call.
        QCOMPARE(show(TaskTest::waitForTask(PhoneVerificationService::verifyCode(adaToken, "000000", number, ada))),
            QStringLiteral("0 Invalid verification code"));
        QCOMPARE(show(TaskTest::waitForTask(PhoneVerificationService::verifyCode(adaToken, code, number, ada))),
            QStringLiteral("1 -"));
        QVERIFY(
            TaskTest::waitForTask(PhoneVerificationService::checkPhoneVerificationStatus(adaToken, ada)).phoneVerified);
        // Verifying also stores the number in the user's data, which is read here through a
        // different service.
        QCOMPARE(TaskTest::waitForTask(UserService::getUserData(ada, adaToken)).phoneNumber,
            std::optional<QString>(number));

        QCOMPARE(show(TaskTest::waitForTask(PhoneVerificationService::sendVerificationCode(boToken, number, bo))),
            "0 0 " + kAlreadyAssociated);
        // This wording comes from the backend's reply, so it shows an error text passing through
        // the service unchanged.
        QCOMPARE(show(TaskTest::waitForTask(PhoneVerificationService::sendVerificationCode(boToken, "12", bo))),
            QStringLiteral("0 0 Enter the number in international format, for example +14155550123"));
        // The backend verifies this number at once, so the result has autoVerified set.
        QCOMPARE(
            show(TaskTest::waitForTask(PhoneVerificationService::sendVerificationCode(boToken, "+15555550100", bo))),
            QStringLiteral("1 1 -"));

        // An expired code, then too many codes in a short time.
        const QString other = QStringLiteral("+442071234567");
        TaskTest::waitForTask(PhoneVerificationService::sendVerificationCode(adaToken, other, ada));
        const QString stale = verification.verificationCode(other);
        // Moves the clock by exactly the lifetime, so a code of just that age must already be
        // refused.
        b.f.clock.advance(VerificationArea::kCodeLifetimeMs);
        // Signs in again after the jump, so the calls below do not depend on a token issued before
        // it.
        const QString fresh = b.pool().signInIdToken("ada@example.com");
        QCOMPARE(show(TaskTest::waitForTask(PhoneVerificationService::verifyCode(fresh, stale, other, ada))),
            QStringLiteral("0 Verification code has expired. Please request a new one."));
        // Uses up the allowance. The results of these sends are not checked; only the one after
        // the loop has to be refused.
        for (int i = 0; i < VerificationArea::kMaxSends; ++i)
            TaskTest::waitForTask(PhoneVerificationService::sendVerificationCode(fresh, other, ada));
        QCOMPARE(show(TaskTest::waitForTask(PhoneVerificationService::sendVerificationCode(fresh, other, ada))),
            QStringLiteral("0 0 Too many attempts. Please wait before trying again."));
    }

    // A new user completes another user's join code once; both are credited.
    void invitesAndReferralsAgainstTheFakeBackend()
    {
        BackendFixture b;
        const auto [ada, adaToken] = b.signUp("ada@example.com");
        const auto [bo, boToken] = b.signUp("bo@example.com");
        // The join code comes from Ada's user record, so that has to be created before the invite
        // can be completed.
        const CreateUserModal adaUser
            = TaskTest::waitForTask(UserService::createUserWithTimezone("Ada", "L", adaToken, ada));
        TaskTest::waitForTask(UserService::createUserWithTimezone("Bo", "K", boToken, bo));
        const QString joinCode = adaUser.joinCode.value_or("");
        WalletArea& wallets = b.backend.area<WalletArea>();

        // The code is accepted in lower case. The result reads as success, inviter credited,
        // invitee credited and 10 coins.
        QCOMPARE(show(TaskTest::waitForTask(InviteCodeService::instance().completeInvite(joinCode.toLower(), bo))),
            QStringLiteral("1 1 1 10"));
        QCOMPARE(wallets.paidCoins(ada), WalletArea::kStartingCoins + VerificationArea::kInviteCoins);
        QCOMPARE(wallets.paidCoins(bo), WalletArea::kStartingCoins + VerificationArea::kInviteCoins);
        QCOMPARE(show(TaskTest::waitForTask(InviteCodeService::instance().completeInvite(joinCode, bo))),
            QStringLiteral("Invite already completed"));
        QCOMPARE(show(TaskTest::waitForTask(InviteCodeService::instance().completeInvite(joinCode, ada))),
            QStringLiteral("You cannot use your own invite code"));
        // Bo has already completed an invite, yet the answer is about the code, so an unknown code
        // is rejected before that check.
        QCOMPARE(show(TaskTest::waitForTask(InviteCodeService::instance().completeInvite("NOPE", bo))),
            QStringLiteral("Invalid invite code"));

        // Validation still accepts the code after Bo has used it, and an unknown code is answered
        // with valid set to false instead of an exception.
        QVERIFY(TaskTest::waitForTask(ReferralService::validateReferral(bo, joinCode, boToken)).at("valid") == true);
        QVERIFY(TaskTest::waitForTask(ReferralService::validateReferral(bo, "NOPE", boToken)).at("valid") == false);
        TaskTest::waitForTask(ReferralService::trackDownload(boToken, bo));
        QCOMPARE(b.backend.area<VerificationArea>().trackedDownloads(), QSet<QString> { bo });
        // Bo's token does not allow tracking a download for Ada: the user in the path must match
        // the token.
        QCOMPARE(TaskTest::failureText(ReferralService::trackDownload(boToken, ada)),
            QStringLiteral("Exception: Failed to track referral download: 403"));
    }
};

#include "tests/support/test_registration.h"
// The class is declared in a .cpp file, so its moc output has to be included after it, as the last
// line does; without that the Q_OBJECT class would not link.
TALVIO_TEST_GUILESS_MAIN(TestVerificationEndpoints)
#include "tst_verification_endpoints.moc"
