/*
 * Runs the e-mail, password-reset and social sign-in controllers without a widget and checks the
 * signals they send, the values they store and the requests they make. Tests that need a backend
 * build an AuthWorld first, then choose between the fake authentication client and the real one
 * over the backend's pool, and create the controller last. Signals are turned into short texts and
 * collected in lists, so one comparison covers content, number and order. Two kinds of time are in
 * play: submitAndSettle waits in real time for replies, while pauses and retries run on the
 * fixture's virtual clock, which a test must move itself.
 */
#include "app/config/env_config.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/email_auth_controller.h"
#include "app/features/auth/password_reset_controller.h"
#include "app/features/auth/sign_in_controller.h"
#include "app/platform/plugin_registry.h"
#include "app/services/storage_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/jwt_decoder.h"
#include "app/utils/preferences.h"
#include "host/plugins/cognito_auth_client.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/auth/sign_in_test_support.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fault_area.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Taken from the backend's own constants, so that the tests follow a change of the demo account.
// The tests use this account without adding it to the pool first.
const QString kControllersDemo = QString::fromLatin1(CognitoArea::kDemoEmail);
const QString kControllersDemoPassword = QString::fromLatin1(CognitoArea::kDemoPassword);
const QString kControllersSocialEmail = QStringLiteral("gia@talvio.app");
// An upper limit in real milliseconds, not a delay: waits that take it end as soon as their
// condition holds, so a generous value costs time only when a test fails.
constexpr int kControllersNetworkMs = 15'000;

// Gives the enum key as text, for example "Warning", so that expected notices can be written as
// "Warning: Email is required" and a mismatch is readable in the test log. A value without a key
// gives an empty name.
QString kindName(AppNotices::Kind kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<AppNotices::Kind>().valueToKey(static_cast<int>(kind)));
}

// Reads one text claim from the payload of a token. An absent claim reads as an empty string, so
// the comparison with the expected address fails there and names the difference.
QString tokenClaim(const QString& token, const char* name)
{
    return QString::fromStdString(JwtDecoder::payload(token).value(name, ""));
}

// One controller test's world, without a widget: the fake backend on 127.0.0.1 with the app
// pointed at it, on the virtual clock, and the test authentication client until usePool() puts
// the real user-pool client over the backend's pool in its place. Notices the app posts are kept.
struct AuthWorld {
    // Members are built in this order and destroyed in reverse, so the fixture is in place before
    // the backend starts and is still there while the backend goes down.
    ApiTestFixture f;
    FakeBackend backend;
    QStringList appNotices;

    AuthWorld()
    {
        // The backend listens before its address is read, and the override is in place before a
        // test creates its controller, so the controller's requests go to this backend.
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        StorageService::instance().init();
        // The backend serves as the context object: AppNotices is shared by the whole process, and
        // the connection must end with this world. Without a context, a later test's notice would
        // run a lambda whose captured world is gone.
        QObject::connect(&AppNotices::instance(), &AppNotices::notice, &backend,
            [this](AppNotices::Kind kind, const QString& text) { appNotices << kindName(kind) + ": " + text; });
    }
    // The override is static state that outlives this object. Clearing it keeps the next test from
    // inheriting the address of a server that no longer runs.
    ~AuthWorld() { EnvConfig::setApiBaseUrlOverride({}); }

    CognitoArea& pool() { return backend.area<CognitoArea>(); }
    // The fixture's client stays reachable here after usePool() too, but what a test sets on it
    // then has no effect on the controllers, which use the registered pool client.
    FakeAuthClient& auth() { return *f.auth; }
    FakeHttpServer& server() { return backend.server(); }

    // Call this before the controller is created and before any sign-in step, as the tests here
    // do, so that the whole test runs against one client.
    void usePool()
    {
        auto* client = new CognitoAuthClient;
        // The hosted sign-in pages are not used here: any loopback port will do.
        client->configure(pool().clientConfiguration(53682));
        // The raw pointer was needed to configure the client through its own type. From here the
        // registry owns the client, so it must not be deleted or kept by the test.
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
    }
    // A user of the backend signed in to the test client as a social user would be.
    QString socialUser(const QString& given, const QString& family)
    {
        // The account is real in the pool, while the fake client supplies the token and the
        // attributes. The returned id is the account's sub, which tests compare with the stored
        // user_id.
        return SignInTest::addSocialUser(pool(), auth(), kControllersSocialEmail, given, family);
    }
    void intakeDone(bool done)
    {
        // Done answers 18 of 18, open answers 2 of 18. Tests choose between the two because the
        // completion of a sign-in also looks at the state of the intake.
        server().on("GET", "/getIntake",
            FakeResponse::json({ { "progress", { { "completed", done ? 18 : 2 }, { "total", 18 } } } }));
    }

    // A key that was never written gives nullopt, which differs from a stored empty text. Tests
    // that expect a value to be removed rely on this difference.
    std::optional<QString> stored(const QString& key) { return Preferences::instance().getString(key); }
    std::optional<bool> storedFlag(const QString& key) { return Preferences::instance().getBool(key); }
    std::optional<QString> storedToken() { return SignInTest::storedToken(f.env); }
    QStringList poolOperations() { return SignInTest::poolOperations(server()); }
    QStringList eventNames(const QString& prefix)
    {
        // Filtering by prefix keeps unrelated events out of exact list comparisons:
        // "verification_" keeps "verification_resend" and drops an event such as "auth_failure".
        // The order of the remaining names is unchanged.
        QStringList names = TrackedEvents::names(f.events.take());
        names.removeIf([&](const QString& name) { return !name.startsWith(prefix); });
        return names;
    }
};

// What an e-mail controller asked its view for, in order, as short texts.
struct EmailSaid {
    QStringList said;
    // Holds changes of the busy state, not one entry per signal. A normal submission reads idle,
    // busy, idle.
    QStringList busy;

    // Create the recorder right after the controller and before the first step, since earlier
    // signals are lost. The lambdas capture this, so the recorder must stay alive and in place for
    // as long as the controller can emit.
    explicit EmailSaid(EmailAuthController& c)
    {
        QObject::connect(
            &c, &EmailAuthController::modeRequested, &c, [this](AuthMode mode, const std::optional<QString>& email) {
                said << "mode " + authModeName(mode) + ' ' + email.value_or(QStringLiteral("-"));
            });
        QObject::connect(&c, &EmailAuthController::signedIn, &c, [this] { said << QStringLiteral("signed in"); });
        QObject::connect(&c, &EmailAuthController::notice, &c,
            [this](AppNotices::Kind kind, const QString& text) { said << kindName(kind) + ": " + text; });
        QObject::connect(&c, &EmailAuthController::verificationRequested, &c,
            [this](const QString& email) { said << "verify " + email; });
        QObject::connect(
            &c, &EmailAuthController::verificationClosed, &c, [this] { said << QStringLiteral("close verify"); });
        QObject::connect(
            &c, &EmailAuthController::verificationRetryAllowed, &c, [this] { said << QStringLiteral("retry"); });
        QObject::connect(&c, &EmailAuthController::phoneVerificationRequested, &c,
            [this](const QString& userId, const QString&, bool wholeStack) {
                // The last flag tells whether the phone step replaces the whole stack or opens in
                // place. The second argument is left out of the text, so no test here checks it.
                said << "phone " + userId + (wholeStack ? " (whole stack)" : " (in place)");
            });
        QObject::connect(&c, &EmailAuthController::passwordResetRequested, &c,
            [this](const QString& email) { said << "reset " + email; });
        // The starting state is recorded before the connection is made. That gives the list a
        // first entry, without which busy.last() in the handler below would read from an empty
        // list.
        busy << (c.isLoading() ? QStringLiteral("busy") : QStringLiteral("idle"));
        QObject::connect(&c, &EmailAuthController::changed, &c, [this, &c] {
            const QString now = c.isLoading() ? QStringLiteral("busy") : QStringLiteral("idle");
            // The changed signal can come without a change of the busy state, so a repeated state
            // is dropped. Otherwise the exact comparison with idle, busy, idle would depend on how
            // often the controller signals.
            if (busy.last() != now)
                busy << now;
        });
    }
};

// Submits the current step and waits until it has ended.
bool submitAndSettle(EmailAuthController& c)
{
    // The wait below relies on submit() raising the busy state before it returns. A step that
    // never becomes busy, such as one refused by the form check, counts as ended at once and gives
    // true.
    c.submit();
    const bool ended = QTest::qWaitFor([&] { return !c.isLoading(); }, kControllersNetworkMs);
    // One more round of the event loop delivers what was queued when the busy state ended, so the
    // recorder is complete before the caller compares it.
    QCoreApplication::processEvents();
    return ended;
}

} // namespace

// Lets Next be used as a column type with addColumn and QFETCH in sessionOnOpening. The macro must
// stand at global scope, which is why it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(SignInController::Next)

class TestAuthControllers : public QObject {
    Q_OBJECT

private slots:
    // ---- the e-mail steps ----

    void emailPattern()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // An invalid regular expression matches nothing, so the rows that expect a refusal would
        // pass with a broken pattern. This check makes such a pattern fail in each row.
        QVERIFY(EmailAuthController::emailPattern().isValid());
        QCOMPARE(EmailAuthController::emailPattern().match(address).hasMatch(), valid);
    }
    void emailPattern_data()
    {
        // Qt Test pairs this function with emailPattern by its name. Columns come before rows, and
        // each row must stream its values in the order and with the types of the columns.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ada@example.com" << true;
        QTest::newRow("dots, hyphens, underscores, digits") << "a.d-a_9@ex-ample.org" << true;
        QTest::newRow("country domain") << "ada@mail.example.co.uk" << true;
        // The rows bracket the length of the last part of the domain: "uk", "com" and "info" pass,
        // while one letter and seven letters are refused. Lengths of five and six are not pinned
        // down here.
        QTest::newRow("four-letter end") << "ada@example.info" << true;
        QTest::newRow("plus sign") << "ada+1@example.com" << false;
        QTest::newRow("no dot after @") << "ada@example" << false;
        QTest::newRow("seven-letter end") << "ada@example.example" << false;
        QTest::newRow("one-letter end") << "ada@example.c" << false;
        // Without its first letter this address would be acceptable, so the row also shows that
        // the match has to begin at the start of the text. The row with the leading space does the
        // same.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("äda@example.com") << false;
        QTest::newRow("leading space") << " ada@example.com" << false;
        // In a regular expression, a plain dollar sign also matches just before a final newline.
        // This row fails for a pattern that closes that way and passes for one that insists on the
        // very end.
        QTest::newRow("trailing newline") << "ada@example.com\n" << false;
        QTest::newRow("no @") << "ada.example.com" << false;
    }

    void authErrorTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(EmailAuthController::getAuthErrorMessage(AuthException(kind, message)), text);
    }
    void authErrorTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        // The message is a mere "x" in the rows where the text must come from the kind alone. If
        // the message leaked through, the comparison would show it.
        QTest::newRow("exists") << "UsernameExistsException"
                                << "x"
                                << "An account with this email already exists";
        QTest::newRow("not found") << "UserNotFoundException"
                                   << "x"
                                   << "No account found with this email";
        QTest::newRow("not confirmed") << "UserNotConfirmedException"
                                       << "x"
                                       << "Please verify your email first";
        QTest::newRow("limit") << "LimitExceededException"
                               << "x"
                               << "Too many attempts. Please try again later";
        QTest::newRow("weak password") << "InvalidPasswordException"
                                       << "x"
                                       << "Password does not meet requirements";
        QTest::newRow("wrong password") << "NotAuthorizedException"
                                        << "Incorrect username or password."
                                        << "Incorrect password";
        // A kind without a text of its own falls back to the exception's message, so message and
        // expected text are the same here.
        QTest::newRow("anything else") << "NetworkException"
                                       << "The user pool cannot be reached"
                                       << "The user pool cannot be reached";
    }

    // The lookup decides the next step; an address nobody can vouch for is an error, not a new
    // account. The form check runs first and can stop the submission before any request.
    void lookup()
    {
        QFETCH(QString, poolAccount);
        QFETCH(bool, backendFails);
        QFETCH(bool, formPasses);
        QFETCH(QStringList, said);
        QFETCH(QString, error);
        AuthWorld w;
        w.usePool();
        const QString address = QStringLiteral("ada@example.com");
        // The word picks the state of the pool: an account in one of two states, or a pool that
        // answers each request with an error. The word "none" matches no branch and leaves the
        // address unknown.
        if (poolAccount == "confirmed")
            w.pool().addAccount(address, "Secret123!");
        else if (poolAccount == "unconfirmed")
            w.pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        else if (poolAccount == "busy")
            w.server().on("POST", "/cognito-idp",
                FakeResponse::text(R"({"__type":"LimitExceededException","message":"Attempt limit exceeded"})", 400,
                    "application/x-amz-json-1.1"));
        // In the row that sets this, the pool fails as well. With both sources of an answer gone,
        // the controller has to report an error instead of taking the address for a new one.
        if (backendFails)
            w.server().on("POST", "/checkUserExists", FakeResponse::reply(500, "{}"));
        // The backend and its user pool out of reach: every connection refused.
        if (poolAccount == "offline")
            w.backend.area<FaultArea>().refuse(600'000);

        EmailAuthController c(AuthMode::email, std::nullopt);
        EmailSaid out(c);
        c.setFormCheck([&] { return formPasses; });
        c.emailText()->setText(QStringLiteral("  Ada@Example.COM "));
        // submitAndSettle does not move the virtual clock, so a pause the controller takes on that
        // clock would never end. runUntil advances it until the step is over or the limit is
        // reached.
        if (poolAccount == "offline") {
            c.submit();
            QVERIFY(ServerTime::runUntil(
                w.f.clock, [&] { return !c.isLoading(); }, 300'000));
        } else {
            QVERIFY(submitAndSettle(c));
        }
        QCOMPARE(out.said, said);
        QCOMPARE(c.errorMessage().value_or(QString()), error);
        // A refused connection never becomes a recorded request, so the offline row counts none,
        // just like the row whose form check fails. The other rows must have asked the server at
        // least once.
        QCOMPARE(w.server().requestCount() > 0, formPasses && poolAccount != "offline");
        // A refused form is left out, because that submission stops before there is any work to be
        // busy with.
        if (formPasses)
            QCOMPARE(out.busy, QStringList({ "idle", "busy", "idle" }));
    }
    void lookup_data()
    {
        QTest::addColumn<QString>("poolAccount");
        QTest::addColumn<bool>("backendFails");
        QTest::addColumn<bool>("formPasses");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown address") << "none" << false << true
                                         << QStringList { "mode AuthMode.signup ada@example.com" } << "";
        QTest::newRow("existing account")
            << "confirmed" << false << true << QStringList { "mode AuthMode.password ada@example.com" } << "";
        // An unconfirmed account leads to the code step and not to the password step, so no mode
        // change is expected in this row.
        QTest::newRow("unconfirmed account")
            << "unconfirmed" << false << true << QStringList { "verify ada@example.com" } << "";
        QTest::newRow("nobody can tell") << "busy" << true << true << QStringList()
                                         << "Unable to verify email. Please try again.";
        QTest::newRow("nothing can be reached")
            << "offline" << false << true << QStringList() << "Unable to verify email. Please try again.";
        QTest::newRow("form refused") << "confirmed" << false << false << QStringList() << "";
    }

    // The password step: the demo account signs in and its session is stored; refusals become the
    // error card's text, a step the pool still wants a warning.
    void passwordSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, said);
        QFETCH(QString, error);
        AuthWorld w;
        w.usePool();
        // The address is handed over at construction, as it is when the e-mail step has gone
        // before, so the test fills in just the password.
        EmailAuthController c(AuthMode::password, email);
        EmailSaid out(c);
        c.passwordText()->setText(password);
        QVERIFY(submitAndSettle(c));
        QCOMPARE(out.said, said);
        QCOMPARE(c.errorMessage().value_or(QString()), error);
        QCOMPARE(out.busy, QStringList({ "idle", "busy", "idle" }));
        // An empty list marks the rows where sign-in is refused. Those must leave no session token
        // behind, and the checks of stored values below do not apply to them.
        if (said.isEmpty()) {
            QVERIFY(!w.storedToken());
            return;
        }
        QVERIFY(w.storedToken());
        // The address is read out of the stored token itself, which shows that the session belongs
        // to this account and not merely that some token was saved.
        QCOMPARE(tokenClaim(*w.storedToken(), "email"), email);
        QCOMPARE(w.stored("user_id"), std::optional<QString>(w.pool().accountState(email)->userId));
        QCOMPARE(w.stored("user_email"), std::optional<QString>(email));
    }
    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("error");
        QTest::newRow("right password") << kControllersDemo << kControllersDemoPassword << QStringList { "signed in" }
                                        << "";
        QTest::newRow("wrong password") << kControllersDemo << "Wrong123!" << QStringList() << "Incorrect password";
        QTest::newRow("unknown address") << "nobody@example.com"
                                         << "Secret123!" << QStringList() << "No account found with this email";
    }

    void nextStepsAreWarnings()
    {
        AuthWorld w;
        // The fake client returns a result that is neither a success nor an exception: not signed
        // in, with a sign-up still to confirm. This is why the outcome is a warning notice and the
        // error card stays empty.
        w.auth().signInResult = SignInResult { false, AuthSignInStep::confirmSignUp, QString() };
        EmailAuthController c(AuthMode::password, QStringLiteral("ada@example.com"));
        EmailSaid out(c);
        c.passwordText()->setText(QStringLiteral("Secret123!"));
        QVERIFY(submitAndSettle(c));
        QCOMPARE(out.said, QStringList { "Warning: Please verify your email before signing in" });
        QCOMPARE(c.errorMessage(), std::nullopt);
    }

    // A new account from the sign-up step: the pool e-mails a code; a wrong code lets the user try
    // again; the right one signs the account in, stores its session and backend record and asks
    // for the phone step in place of everything.
    void signUpAndConfirm()
    {
        AuthWorld w;
        w.usePool();
        const QString address = QStringLiteral("new.user@example.com");
        EmailAuthController c(AuthMode::signup, address);
        EmailSaid out(c);
        c.passwordText()->setText(QStringLiteral("Secret123!"));
        // The spaces around both names are deliberate: the backend record checked at the end of
        // this test must hold "Ada" and "Lovelace" without them.
        c.firstNameText()->setText(QStringLiteral(" Ada "));
        c.lastNameText()->setText(QStringLiteral("Lovelace "));
        QVERIFY(submitAndSettle(c));
        QCOMPARE(out.said, QStringList { "verify " + address });
        const QString code = w.pool().confirmationCode(address);
        QVERIFY(!code.isEmpty());

        out.said.clear();
        // The wrong code must differ from the real one, whatever that is. Normally "000000" is
        // sent; if the pool happened to issue exactly that, "111111" is sent instead.
        TaskTest::waitForTask(c.verifyCode(address, code == "000000" ? "111111" : "000000"));
        QCOMPARE(out.said, QStringList({ "Error: Invalid verification code", "retry" }));
        // value(0) gives an empty event when none was recorded, so a missing event fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(w.f.events.take("auth_failure").value(0).properties.value("failure_reason").toString(),
            QStringLiteral("invalid_code"));

        out.said.clear();
        TaskTest::waitForTask(c.verifyCode(address, code));
        const QString userId = w.pool().accountState(address)->userId;
        // The order matters: the code dialog has to close before the phone step replaces the stack
        // beneath it.
        QCOMPARE(out.said, QStringList({ "close verify", "phone " + userId + " (whole stack)" }));
        QCOMPARE(w.stored("user_id"), std::optional<QString>(userId));
        QCOMPARE(w.stored("user_email"), std::optional<QString>(address));
        QVERIFY(w.storedToken());
        const QList<RecordedRequest> created = w.server().requestsTo(QStringLiteral("/createUserWithTimezone"));
        // Exactly one record may be created. A second request would mean that the failed attempt,
        // or a repeated completion, had created one too.
        QCOMPARE(created.size(), 1);
        QVERIFY(created[0].json().at("first_name") == "Ada");
        QVERIFY(created[0].json().at("last_name") == "Lovelace");
    }

    // A code confirmed outside a new sign-up (the e-mail step found the account unconfirmed) does
    // not sign in: the password is asked for.
    void confirmationAsksForThePassword()
    {
        AuthWorld w;
        w.usePool();
        const QString address = QStringLiteral("ada@example.com");
        w.pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        EmailAuthController c(AuthMode::email, std::nullopt);
        EmailSaid out(c);
        c.emailText()->setText(address);
        QVERIFY(submitAndSettle(c));
        TaskTest::waitForTask(c.resendVerificationCode(address));
        QCOMPARE(out.said, QStringList({ "verify " + address, "Success: Verification code sent! Check your email." }));

        out.said.clear();
        // The lookup and the resend have already called the pool. Clearing them leaves only what
        // the verification sends, so the check below can show that ConfirmSignUp was the sole pool
        // call and no sign-in followed.
        w.server().clearRequests();
        TaskTest::waitForTask(c.verifyCode(address, w.pool().confirmationCode(address)));
        QCOMPARE(out.said,
            QStringList({ "close verify", "Success: Email verified! Please enter your password to continue.",
                "mode AuthMode.password " + address }));
        QCOMPARE(w.poolOperations(), QStringList { "ConfirmSignUp" });
        QVERIFY(!w.storedToken());
    }

    void resendFailureIsAnError()
    {
        AuthWorld w;
        // The client's message is "Attempt limit exceeded", but the user is shown a fixed text.
        // Both events are expected, since the attempt is recorded as well as its failure.
        w.auth().resendSignUpCodeError = AuthException("LimitExceededException", "Attempt limit exceeded");
        EmailAuthController c(AuthMode::email, std::nullopt);
        EmailSaid out(c);
        TaskTest::waitForTask(c.resendVerificationCode(QStringLiteral("ada@example.com")));
        QCOMPARE(out.said, QStringList { "Error: Failed to resend code. Please try again." });
        QCOMPARE(w.eventNames("verification_"), QStringList({ "verification_resend", "verification_resend_error" }));
    }

    // The reset goes to the remembered address, else to the typed one; without either, a warning.
    void passwordResetAddress()
    {
        QFETCH(std::optional<QString>, remembered);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        AuthWorld w;
        EmailAuthController c(AuthMode::password, remembered);
        EmailSaid out(c);
        // A null text means that the field is never touched, as in the row "none". An empty but
        // non-null text would still be set.
        if (!typed.isNull())
            c.emailText()->setText(typed);
        c.requestPasswordReset();
        QCOMPARE(out.said, QStringList { said });
    }
    void passwordResetAddress_data()
    {
        QTest::addColumn<std::optional<QString>>("remembered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        // Both addresses are given and they differ, so this row shows that the remembered one wins
        // over the typed one.
        QTest::newRow("remembered") << std::optional<QString>("ada@example.com") << "bo@example.com"
                                    << "reset ada@example.com";
        QTest::newRow("typed") << std::optional<QString>() << "bo@example.com"
                               << "reset bo@example.com";
        QTest::newRow("none") << std::optional<QString>() << QString() << "Warning: Email is required";
    }

    // A step still ends when its controller (and so its view) is gone: the code is confirmed and
    // what the user must read goes out as the app's own notice.
    void stepsOutliveTheController()
    {
        AuthWorld w;
        w.usePool();
        const QString address = QStringLiteral("ada@example.com");
        w.pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        // Allocated on the heap so that the test can end the controller's life in the middle of a
        // step.
        auto* c = new EmailAuthController(AuthMode::email, std::nullopt);
        const auto running = TaskTest::start(c->resendVerificationCode(address));
        // The resend has been started and its reply is still to come. The task must therefore
        // finish without touching the controller, and its notice must take the route through
        // AppNotices, which AuthWorld records.
        delete c;
        running.finish(kControllersNetworkMs);
        QCOMPARE(w.appNotices, QStringList { "Success: Verification code sent! Check your email." });
        QVERIFY(!w.pool().confirmationCode(address).isEmpty());
    }

    // ---- the sign-in screen's steps ----

    // Opening with a live session: stored credentials go on through the completion; missing ones
    // are restored from the session (an address missing fails the restore and signs out).
    void sessionOnOpening()
    {
        QFETCH(bool, liveSession);
        QFETCH(bool, credentialsStored);
        QFETCH(bool, emailAttribute);
        QFETCH(SignInController::Next, next);
        QFETCH(QString, method);
        QFETCH(int, signOuts);
        AuthWorld w;
        const QString sub = w.pool().addAccount(kControllersSocialEmail, QStringLiteral("Secret123!"));
        const QString token = w.pool().signInIdToken(kControllersSocialEmail);
        if (liveSession)
            w.auth().signIn(token);
        // The credentials are saved through UserSession, as the app itself would do. The user's
        // address is not saved here, which is why it is checked only for the restore further down.
        if (credentialsStored) {
            TaskTest::waitForTask(UserSession::instance().saveToken(token));
            UserSession::instance().saveUserId(sub);
        }
        // A session whose token names nobody: only the client's attributes say who signed in.
        if (liveSession && !credentialsStored)
            w.auth().session.userPoolTokens->idToken = FakeAuthClient::idTokenWithPayload(R"({"exp":4102444800})");
        w.auth().attributes = { { "sub", sub } };
        if (emailAttribute)
            w.auth().attributes << AuthUserAttribute { "email", kControllersSocialEmail };

        SignInController c;
        QCOMPARE(TaskTest::waitForTask(c.checkAuthStatus()), next);
        // One sign-out is expected when the restore fails for want of an address. In the other
        // rows the client's session must be left alone.
        QCOMPARE(w.auth().signOutCount, signOuts);
        const auto logins = w.f.events.take(QStringLiteral("auth_auto_login"));
        QCOMPARE(logins.value(0).properties.value("method").toString(), method);
        // A row without a method expects no login event at all. The comparison above passes for it
        // because the property of an absent event reads as an empty text.
        QCOMPARE(logins.size(), method.isEmpty() ? 0 : 1);
        const bool handedOver = next == SignInController::Next::handOver;
        // An absent flag counts as false here, so the rows that stay on the screen pass whether
        // the flag was never written or was written as false.
        QCOMPARE(w.storedFlag("terms_accepted").value_or(false), handedOver);
        if (handedOver) {
            QCOMPARE(w.stored("user_id"), std::optional<QString>(sub));
            QVERIFY(IsoDateTime::parse(w.stored("terms_accepted_date").value_or(QString())));
        }
        if (method == "session_restore")
            QCOMPARE(w.stored("user_email"), std::optional<QString>(kControllersSocialEmail));
    }
    void sessionOnOpening_data()
    {
        using Next = SignInController::Next;
        QTest::addColumn<bool>("liveSession");
        QTest::addColumn<bool>("credentialsStored");
        QTest::addColumn<bool>("emailAttribute");
        QTest::addColumn<Next>("next");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("signOuts");
        QTest::newRow("nobody signed in") << false << false << true << Next::stay << "" << 0;
        QTest::newRow("stored, no session") << false << true << true << Next::stay << "" << 0;
        QTest::newRow("session check") << true << true << true << Next::handOver << "session_check" << 0;
        QTest::newRow("restore") << true << false << true << Next::handOver << "session_restore" << 0;
        QTest::newRow("restore without e-mail") << true << false << false << Next::stay << "" << 1;
    }

    // A social sign-in starts from a clean client after a pause, stores the new user and makes
    // the backend record of a new user with an answered intake; the busy state lasts into the
    // hand-over, which the screen ends.
    void socialSignIn()
    {
        AuthWorld w;
        const QString sub = w.socialUser(QStringLiteral("Gia"), QStringLiteral("  Moreno  "));
        w.intakeDone(true);
        // The backend does not know this user yet. Together with the answered intake, this leads
        // the completion to create the record that is counted below.
        w.server().on("GET", "/getUserInfo", FakeResponse::reply(404, R"({"error":"User not found"})"));
        SignInController c;
        QStringList busy;
        connect(&c, &SignInController::loadingChanged, &c,
            [&](bool loading) { busy << (loading ? QStringLiteral("busy") : QStringLiteral("idle")); });

        const auto running = TaskTest::start(c.handleSocialSignIn(AuthProvider::google));
        QCOMPARE(busy, QStringList { "busy" });
        QCOMPARE(w.auth().signOutCount, 1);
        // The pause is checked to the millisecond: one short of kSignOutPauseMs the hosted page
        // must not be open, and the next millisecond opens it. The client's sign-out came before
        // the pause, as the count above shows.
        w.f.clock.advance(SignInController::kSignOutPauseMs - 1);
        QVERIFY(w.auth().webUiProviders.isEmpty());
        w.f.clock.advance(1);
        QCOMPARE(w.auth().webUiProviders, QList<AuthProvider> { AuthProvider::google });
        QCOMPARE(running.finish(kControllersNetworkMs), SignInController::Next::handOver);

        // The busy state is still on and no idle signal has come. The screen ends it after the
        // hand-over, so it must not be cleared by the controller on success.
        QVERIFY(c.isLoading());
        QCOMPARE(busy, QStringList { "busy" });
        QCOMPARE(w.stored("user_id"), std::optional<QString>(sub));
        QCOMPARE(w.stored("user_email"), std::optional<QString>(kControllersSocialEmail));
        QCOMPARE(w.stored("first_name"), std::optional<QString>("Gia"));
        QCOMPARE(w.stored("last_name"), std::optional<QString>("Moreno"));
        QCOMPARE(w.stored("name_source"), std::optional<QString>("google"));
        QCOMPARE(w.storedFlag("terms_accepted"), std::optional<bool>(true));
        const QList<RecordedRequest> created = w.server().requestsTo(QStringLiteral("/createUserWithTimezone"));
        QCOMPARE(created.size(), 1);
        QVERIFY(created[0].json().at("first_name") == "Gia");
        QVERIFY(created[0].json().at("last_name") == "Moreno");
        QCOMPARE(w.eventNames("social_auth_"), QStringList({ "social_auth_attempt", "social_auth_success" }));
    }

    // Failures: a page the user closes is the app's notice; a failure after it is the screen's
    // and signs the client out again. Either way the busy state ends and nothing is handed over.
    void socialSignInFailures()
    {
        QFETCH(bool, pageCancelled);
        QFETCH(QStringList, controllerNotices);
        QFETCH(QStringList, appNotices);
        QFETCH(int, signOuts);
        AuthWorld w;
        w.socialUser(QStringLiteral("Gia"), QStringLiteral("Moreno"));
        // Both failures start from a complete social user. One makes the page itself fail; the
        // other lets the page succeed and removes the address from the attributes, so the failure
        // comes later, while the user is being stored.
        if (pageCancelled)
            w.auth().webUiError = AuthException(QString::fromLatin1(AuthException::kUserCancelled), "closed");
        else
            w.auth().attributes.removeIf([](const AuthUserAttribute& a) { return a.key == QLatin1String("email"); });
        SignInController c;
        QStringList notices;
        QStringList busy;
        connect(&c, &SignInController::notice, &c,
            [&](AppNotices::Kind kind, const QString& text) { notices << kindName(kind) + ": " + text; });
        connect(&c, &SignInController::loadingChanged, &c,
            [&](bool loading) { busy << (loading ? QStringLiteral("busy") : QStringLiteral("idle")); });

        const auto running = TaskTest::start(c.handleSocialSignIn(AuthProvider::apple));
        // The attempt begins with the pause after the sign-out, which passes only on the virtual
        // clock. A plain wait would never reach the hosted page.
        QVERIFY(ServerTime::runUntil(
            w.f.clock, [&] { return running.done(); }, 5000));
        QCOMPARE(running.result(), SignInController::Next::stay);
        QCOMPARE(notices, controllerNotices);
        QCOMPARE(w.appNotices, appNotices);
        QCOMPARE(busy, QStringList({ "busy", "idle" }));
        // The first sign-out is the one that precedes each hosted page. A count of 2 therefore
        // means that the failure after the page signed the client out again.
        QCOMPARE(w.auth().signOutCount, signOuts);
        QCOMPARE(w.f.events.take(QStringLiteral("social_auth_error")).size(), pageCancelled ? 1 : 0);
        QCOMPARE(w.storedFlag("terms_accepted"), std::nullopt);
    }
    void socialSignInFailures_data()
    {
        QTest::addColumn<bool>("pageCancelled");
        QTest::addColumn<QStringList>("controllerNotices");
        QTest::addColumn<QStringList>("appNotices");
        QTest::addColumn<int>("signOuts");
        // A failed hosted page is the plain snack bar; a failure after it, the error toast.
        QTest::newRow("page cancelled") << true << QStringList()
                                        << QStringList { "Plain: Sign in failed. Please try again." } << 1;
        QTest::newRow("no address after the page")
            << false << QStringList { "Error: Sign in failed. Please try again." } << QStringList() << 2;
    }

    // A second sign-in while one runs (the keyboard gets past the screen's overlay) is ignored.
    void oneSocialSignInAtATime()
    {
        AuthWorld w;
        w.socialUser(QStringLiteral("Gia"), QStringLiteral("Moreno"));
        SignInController c;
        const auto google = TaskTest::start(c.handleSocialSignIn(AuthProvider::google));
        const auto apple = TaskTest::start(c.handleSocialSignIn(AuthProvider::apple));
        // The second task has ended before the clock moved or a reply came in, so it was turned
        // away at the start and did not wait for the first one.
        QVERIFY(apple.done());
        QCOMPARE(apple.result(), SignInController::Next::stay);
        QVERIFY(ServerTime::runUntil(
            w.f.clock, [&] { return google.done(); }, 10'000));
        // Google's page alone was opened, so the ignored call neither opened one of its own nor
        // replaced the provider of the sign-in under way.
        QCOMPARE(w.auth().webUiProviders, QList<AuthProvider> { AuthProvider::google });
    }

    // A new social user's record that cannot be made: a second attempt 2 s after the first, then
    // the flag for a later sync; the sign-in still goes on.
    void userRecordRetry()
    {
        AuthWorld w;
        w.socialUser(QStringLiteral("Gia"), QStringLiteral("Moreno"));
        w.intakeDone(true);
        w.server().on("GET", "/getUserInfo", FakeResponse::reply(404, "{}"));
        // When each attempt reached the backend, on the virtual clock.
        QList<qint64> attempts;
        // Each attempt is refused with status 400, and its time is noted on the same virtual clock
        // that the retry delay runs on, so the distance between the two does not depend on the
        // speed of the machine.
        w.server().on("PATCH", "/createUserWithTimezone", [&](const RecordedRequest&) {
            attempts << w.f.clock.monotonicMs();
            return FakeResponse::reply(400, R"({"error":"no"})");
        });
        SignInController c;
        const auto running = TaskTest::start(c.handleSocialSignIn(AuthProvider::google));
        QVERIFY(ServerTime::runUntil(
            w.f.clock, [&] { return running.done(); }, 10'000));
        QCOMPARE(running.result(), SignInController::Next::handOver);
        // This must come before the list is indexed: QCOMPARE leaves the test on a mismatch, so
        // attempts[1] is not read when the second attempt is missing.
        QCOMPARE(attempts.size(), SignInController::kUserRecordAttempts);
        // The clock moves in steps of 100 ms while the replies come in.
        const qint64 gap = attempts[1] - attempts[0];
        // The lower bound proves that the delay was kept, the upper one that it was not taken
        // twice. With a delay of 2000 ms, a gap of 2100 passes, while 1900 and 4000 fail.
        QVERIFY2(
            gap >= SignInController::kUserRecordRetryDelayMs && gap < 2 * SignInController::kUserRecordRetryDelayMs,
            qPrintable(QString::number(gap)));
        QCOMPARE(w.storedFlag("needs_user_record_sync"), std::optional<bool>(true));
    }

    void completionNeedsStoredCredentials()
    {
        AuthWorld w;
        SignInController c;
        // The busy state is set by hand, as a sign-in under way would leave it. This shows that
        // the completion clears it when it finds no credentials and gives up.
        c.setLoading(true);
        QCOMPARE(TaskTest::waitForTask(c.completeSignIn()), SignInController::Next::stay);
        QVERIFY(!c.isLoading());
        QCOMPARE(w.server().requestCount(), 0);
    }

    // An e-mail sign-in brings no names, so they come from the user's record. When the record
    // cannot be read, the names stored before (another account's, which the sign-out wipe leaves)
    // go: none is better than another person's initials.
    void anUnreadableRecordLeavesNoOtherAccountsNames()
    {
        QFETCH(bool, intakeDone);
        QFETCH(bool, recordRead);
        AuthWorld w;
        const QString sub = w.pool().accountState(kControllersDemo)->userId;
        const QString token = w.pool().signInIdToken(kControllersDemo);
        w.auth().signIn(token);
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(sub);
        // These names belong to nobody in the pool, so if one of them is still there at the end,
        // the completion has kept the old value.
        Preferences::instance().setString(QStringLiteral("first_name"), QStringLiteral("Paul"));
        Preferences::instance().setString(QStringLiteral("last_name"), QStringLiteral("Vance"));
        w.intakeDone(intakeDone);
        if (!recordRead)
            w.server().on("GET", "/getUserInfo", FakeResponse::reply(404, R"({"error":"User not found"})"));

        SignInController c;
        QCOMPARE(TaskTest::waitForTask(c.completeSignIn()), SignInController::Next::handOver);
        // The record is asked for once whether the intake is answered or open, and a failed
        // reading is not repeated.
        QCOMPARE(w.server().requestsTo(QStringLiteral("/getUserInfo")).size(), 1);
        const std::optional<QString> first = w.stored("first_name");
        const std::optional<QString> last = w.stored("last_name");
        if (recordRead) {
            QCOMPARE(first, std::optional<QString>("Demo"));
            QCOMPARE(last, std::optional<QString>("User"));
        } else {
            // The names must be gone, not blank: a stored empty text would fail this comparison.
            QCOMPARE(first, std::nullopt);
            QCOMPARE(last, std::nullopt);
        }
    }
    void anUnreadableRecordLeavesNoOtherAccountsNames_data()
    {
        QTest::addColumn<bool>("intakeDone");
        QTest::addColumn<bool>("recordRead");
        QTest::newRow("intake answered, record read") << true << true;
        QTest::newRow("intake answered, record unreadable") << true << false;
        QTest::newRow("intake open, record read") << false << true;
        QTest::newRow("intake open, record unreadable") << false << false;
    }

    // ---- the password reset ----

    // Nothing is sent until the code is complete, a new password is given and typed twice.
    void resetChecksTheForm()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, warning);
        AuthWorld w;
        // The real pool client is needed for the last check. Its calls would reach the server and
        // be counted, whereas the fake client would leave the count at zero even if a code had
        // been sent.
        w.usePool();
        PasswordResetController c(kControllersDemo);
        QStringList notices;
        connect(&c, &PasswordResetController::notice, &c,
            [&](AppNotices::Kind kind, const QString& text) { notices << kindName(kind) + ": " + text; });
        TaskTest::waitForTask(c.verifyCodeAndResetPassword(code, password, confirmation));
        QCOMPARE(notices, QStringList { "Warning: " + warning });
        QCOMPARE(w.server().requestCount(), 0);
    }
    void resetChecksTheForm_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("warning");
        // Each row breaks one rule and keeps the others, so the warning can be traced to that
        // rule. In the row without a password both fields are empty, so they still agree with each
        // other.
        QTest::newRow("five digits") << "12345"
                                     << "Secret123!"
                                     << "Secret123!"
                                     << "Please enter the 6-digit code";
        QTest::newRow("no password") << "123456"
                                     << ""
                                     << ""
                                     << "Please enter a new password";
        QTest::newRow("typed differently") << "123456"
                                           << "Secret123!"
                                           << "Secret123?"
                                           << "Passwords do not match";
    }

    // The reset against the pool: the code is e-mailed, a wrong code is refused and the reset
    // goes on; the right one sets the password and ends the reset.
    void resetAgainstThePool()
    {
        AuthWorld w;
        w.usePool();
        PasswordResetController c(kControllersDemo);
        QStringList said;
        connect(&c, &PasswordResetController::notice, &c,
            [&](AppNotices::Kind kind, const QString& text) { said << kindName(kind) + ": " + text; });
        connect(&c, &PasswordResetController::codeSent, &c,
            [&](bool first) { said << (first ? QStringLiteral("first code") : QStringLiteral("code again")); });
        connect(&c, &PasswordResetController::finished, &c, [&] { said << QStringLiteral("finished"); });

        TaskTest::waitForTask(c.sendResetCode());
        TaskTest::waitForTask(c.resendCode());
        // The first sending and the resend differ in the flag of codeSent and in the notice. In
        // both cases codeSent comes before the notice.
        QCOMPARE(said,
            QStringList({ "first code", "Success: Reset code sent to " + kControllersDemo, "code again",
                "Success: Reset code resent" }));
        // Read after the resend, so that the test uses the code the pool holds at that point and
        // not one from the first message.
        const QString code = w.pool().passwordResetCode(kControllersDemo);
        said.clear();
        TaskTest::waitForTask(c.verifyCodeAndResetPassword(
            code == "000000" ? "111111" : "000000", QStringLiteral("Brand123!"), QStringLiteral("Brand123!")));
        QCOMPARE(said, QStringList { "Error: Invalid verification code" });
        QVERIFY(!c.isLoading());

        said.clear();
        TaskTest::waitForTask(
            c.verifyCodeAndResetPassword(code, QStringLiteral("Brand123!"), QStringLiteral("Brand123!")));
        QCOMPARE(said, QStringList({ "Success: Password reset successfully!", "finished" }));
        // The client is taken from the registry, where usePool() put it. Signing in with the new
        // password proves that the pool really changed it, which the success notice alone would
        // not.
        AuthClientPlugin& client = PluginRegistry::instance().require<AuthClientPlugin>(QStringLiteral("signIn"));
        QVERIFY(TaskTest::waitForTask(client.signIn(kControllersDemo, QStringLiteral("Brand123!"))).isSignedIn);
    }

    // A first code that cannot be sent ends the reset.
    void resetWithoutACode()
    {
        AuthWorld w;
        // The exception's own message reaches the user here, unlike in a failed resend of the
        // sign-up code, which shows a fixed text.
        w.auth().resetPasswordError = AuthException("LimitExceededException", "Attempt limit exceeded");
        PasswordResetController c(QStringLiteral("ada@example.com"));
        QStringList said;
        connect(&c, &PasswordResetController::notice, &c,
            [&](AppNotices::Kind kind, const QString& text) { said << kindName(kind) + ": " + text; });
        connect(&c, &PasswordResetController::finished, &c, [&] { said << QStringLiteral("finished"); });
        TaskTest::waitForTask(c.sendResetCode());
        // The notice comes before finished, so the reason is given before the view is told to end
        // the reset.
        QCOMPARE(said, QStringList({ "Error: Attempt limit exceeded", "finished" }));
        QVERIFY(!c.isLoading());
    }
};

#include "tests/support/test_registration.h"
// The class with Q_OBJECT is defined in a source file, so the generated .moc file has to be
// included after it. Without that, the class's meta-object code would be missing when the test is
// linked.
TALVIO_TEST_GUILESS_MAIN(TestAuthControllers)
#include "tst_auth_controllers.moc"
