/*
 * Runs PostAuthGate::navigate() on a real Navigator against a fake backend, then checks the screen
 * left on the stack, the stored preferences and the requests sent. Qt calls init() and cleanup()
 * around each test and each data row, so a row starts with its own fixture and backend. signIn()
 * has to come first wherever m_userId or m_token is used, as in verifyPhone() and profile(). A
 * test next sets up replies and preferences, builds a two-route stack with openStack() and hands a
 * live widget to runGate(), which waits for the gate's task. Work that outlasts that task is
 * awaited with QTRY macros or waitForEvent().
 */
#include "app/config/env_config.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/post_auth_gate.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/connect/party_join_by_code_screen.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/services/api/party_service.h"
#include "app/services/api/phone_verification_service.h"
#include "app/services/api/user_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/party_area.h"

#include <QAbstractButton>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("gate@talvio.app");
// Doubles as the sign of how handle generation ended: the tests expect it absent after a
// successful post and present after a skip.
const QString kThrottleKey = QString::fromLatin1(UserService::kHandleAutogenLastAttemptAt);

// Picks the preferences and canned replies that pendingPartyJoin() sets up in its switch; a new
// value needs a case there and a data row.
enum class Pending {
    none,
    partyWithIntent,
    partyWithoutIntent,
    statusWithoutIntent,
    shareCode,
    unknownShareCode,
    unreachableShareCode,
    shareCodeConnectionLost,
};
// unverified has no branch in the test, because an account is already in that state after
// signIn(). The two status values replace the backend's reply, while unreachable moves the client
// to a closed port so that no reply comes.
enum class Phone { verified, unverified, status404, status500, unreachable };

} // namespace

// QFETCH and addColumn carry these enums through Qt's metatype system, so both need declaring, and
// the macro has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Pending)
Q_DECLARE_METATYPE(Phone)

class TestPostAuthGate : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<Navigator> m_navigator;
    // Set by signIn() and not cleared in cleanup(), so a test that skips signIn() must not rely on
    // this or on m_token.
    QString m_userId;
    QString m_token;
    // Collects events across polls: eventNames() appends what it takes each time, so an event seen
    // in one poll is still found by the next.
    QList<TrackedEvents::Event> m_events;

    CognitoArea& pool() { return m_backend->area<CognitoArea>(); }
    // Returns a reference into the backend's own data, so a test can change fields in place before
    // the gate reads them. Needs the user id from signIn().
    Json& profile() { return m_backend->area<AccountArea>().profileOf(m_userId, kEmail); }
    FakeHttpServer& server() { return m_backend->server(); }

    // A signed-in user of the fake backend, with the client's session holding their token.
    void signIn()
    {
        // The account has to exist before a token can be issued for it, and the client's session
        // is filled last with that same token.
        m_userId = pool().addAccount(kEmail, QStringLiteral("Secret123!"));
        m_token = pool().signInIdToken(kEmail);
        m_f->auth->signIn(m_token);
    }

    // Needs signIn() first for the token and user id. By default a failed QVERIFY returns from
    // this helper only, so the calling test runs on, already marked as failed.
    void verifyPhone()
    {
        // The fake backend verifies its test numbers without a code.
        const SendCodeResult sent = TaskTest::waitForTask(
            PhoneVerificationService::sendVerificationCode(m_token, QStringLiteral("+15555550100"), m_userId));
        QVERIFY(sent.autoVerified);
    }

    // Two routes on the stack, so a replacement that leaves only one has cleared it.
    QWidget* openStack()
    {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(400, 800);
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        m_navigator->push(new QWidget);
        auto* top = new QWidget;
        m_navigator->push(top);
        return top;
    }

    // The context must be a widget still on the stack. Tests pass the top route from openStack()
    // or, after an earlier run has replaced that route, the navigator's current screen.
    void runGate(QWidget* context)
    {
        TaskTest::waitForTask(PostAuthGate::navigate(context));
        // The navigation is requested; the pushed route's widget is in place at once.
        QCoreApplication::processEvents();
    }

    // Every analytics event so far, kept for later checks.
    QStringList eventNames()
    {
        m_events << m_f->events.take();
        return TrackedEvents::names(m_events);
    }
    bool waitForEvent(const QString& name)
    {
        // The condition is checked again and again while the event loop runs, so replies and
        // timers are handled in between. The result is false if the event has not come within 5
        // seconds.
        return QTest::qWaitFor([&] { return eventNames().contains(name); }, 5000);
    }

    std::optional<QString> stored(const QString& key) { return Preferences::instance().getString(key); }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_backend = std::make_unique<FakeBackend>();
        // The backend must be listening before its base URL is read for the override below.
        QVERIFY(m_backend->listen());
        EnvConfig::setApiBaseUrlOverride(m_backend->baseUrl().toString());
        // One test object serves all the rows, so events left from an earlier row would let
        // waitForEvent() succeed at once.
        m_events.clear();
    }
    // The screens go first, while the backend and the fixture they were opened against still
    // exist. The URL override is static state that outlives both objects, so it is reset by hand.
    void cleanup()
    {
        m_navigator.reset();
        m_backend.reset();
        m_f.reset();
        EnvConfig::setApiBaseUrlOverride({});
    }

    // Without a stored user id and token the sign-in screen is the only route; the backend is not
    // asked.
    void missingCredentialsLeadToSignIn()
    {
        // Only half of the credentials is stored, a user id without a token, so this shows that
        // one of the two is not enough.
        Preferences::instance().setString(QStringLiteral("user_id"), QStringLiteral("u-1"));
        QWidget* context = openStack();
        runGate(context);
        QCOMPARE(m_navigator->depth(), 1);
        QVERIFY(qobject_cast<UnifiedAuthScreen*>(m_navigator->currentScreen()));
        // Zero requests proves that the decision came from local storage alone.
        QCOMPARE(server().requestCount(), 0);
    }

    // Every row of the phone check: only a verified phone passes; 404, an error and no answer at
    // all ask for verification. Each ending leaves one route.
    void phoneStatusDecidesVerification()
    {
        QFETCH(Phone, phone);
        QFETCH(bool, toShell);
        signIn();
        // The verified row goes through the backend's own verification, which needs the client to
        // reach it. The failing rows change the reply or the address only after signIn() has
        // finished.
        if (phone == Phone::verified)
            verifyPhone();
        else if (phone == Phone::status404)
            server().on("GET", "/user/{id}/phone-verification-status", FakeResponse::reply(404, "{}"));
        else if (phone == Phone::status500)
            server().on("GET", "/user/{id}/phone-verification-status", FakeResponse::reply(500, "{}"));
        else if (phone == Phone::unreachable)
            m_f->pointAtClosedPort();
        QWidget* context = openStack();
        runGate(context);

        QCOMPARE(m_navigator->depth(), 1);
        if (toShell) {
            QVERIFY(dynamic_cast<ChatHomeWrapper*>(m_navigator->currentScreen()));
            return;
        }
        auto* screen = qobject_cast<PhoneVerificationScreen*>(m_navigator->currentScreen());
        QVERIFY(screen);
        // The screen gets the same user id and token that signIn() stored, which it needs to
        // verify this account.
        QCOMPARE(screen->userId, m_userId);
        QCOMPARE(screen->sessionToken, m_token);
        QVERIFY(screen->onBack);
    }
    void phoneStatusDecidesVerification_data()
    {
        QTest::addColumn<Phone>("phone");
        QTest::addColumn<bool>("toShell");
        QTest::newRow("verified") << Phone::verified << true;
        QTest::newRow("not verified") << Phone::unverified << false;
        QTest::newRow("404") << Phone::status404 << false;
        QTest::newRow("500") << Phone::status500 << false;
        QTest::newRow("no answer") << Phone::unreachable << false;
    }

    // The phone screen's callbacks: a finished verification runs the gate again, which now
    // passes; going back signs out, wipes the session and leaves the sign-in screen alone.
    void phoneScreenCallbacks()
    {
        // The phone is left unverified on purpose, so the first run stops at the phone screen.
        signIn();
        QWidget* context = openStack();
        runGate(context);
        auto* screen = qobject_cast<PhoneVerificationScreen*>(m_navigator->currentScreen());
        QVERIFY(screen);

        // The backend has to know the phone as verified before the callback fires: the gate asks
        // for the status again and would otherwise return to the phone screen.
        verifyPhone();
        // The callback starts the gate without handing back a task to wait for, hence the QTRY
        // check. The old screen is replaced by then, so the pointer is not used again until it is
        // reassigned.
        screen->onVerified();
        QTRY_VERIFY(dynamic_cast<ChatHomeWrapper*>(m_navigator->currentScreen()));
        QCOMPARE(m_navigator->depth(), 1);

        // The account is verified by now, so a fixed reply is needed to bring the phone screen
        // back for the second callback.
        server().on("GET", "/user/{id}/phone-verification-status", FakeResponse::json({ { "phone_verified", false } }));
        runGate(m_navigator->currentScreen());
        screen = qobject_cast<PhoneVerificationScreen*>(m_navigator->currentScreen());
        QVERIFY(screen);
        // Counted just before going back, so that sign-outs from earlier steps cannot satisfy the
        // check below.
        const int signOutsBefore = m_f->auth->signOutCount;
        screen->onBack();
        QTRY_VERIFY(qobject_cast<UnifiedAuthScreen*>(m_navigator->currentScreen()));
        QCOMPARE(m_navigator->depth(), 1);
        QVERIFY(m_f->auth->signOutCount > signOutsBefore);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("user_id")), std::nullopt);
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::nullopt);
    }

    // The pending party join, consumed by the gate: the shell with the party's question on top
    // (the best intent known; the lobby only after "Join Party"), or the shell alone. A share
    // code that got no answer stays pending for the next run.
    void pendingPartyJoin()
    {
        QFETCH(Pending, pending);
        QFETCH(QString, partyIntent);
        QFETCH(QString, expected);
        QFETCH(bool, shareCodeKept);
        signIn();
        verifyPhone();

        // A party of another user, with partyIntent as its intent.
        const QString hostEmail = QStringLiteral("host@talvio.app");
        // The host is a separate account, so the signed-in user is not the party's creator and
        // still has something to join.
        pool().addAccount(hostEmail, QStringLiteral("Secret123!"));
        const std::optional<Json> party
            = TaskTest::waitForTask(PartyService::createParty(partyIntent, pool().signInIdToken(hostEmail)));
        QVERIFY(party);
        const QString partyId = QString::fromStdString(party->at("party_id").get<std::string>());
        const QString shareCode = m_backend->area<PartyArea>().shareCodeOf(partyId);

        Preferences& preferences = Preferences::instance();
        // Every row starts with a leftover intent. Rows that do not overwrite or remove it show
        // whether the gate clears it or keeps it together with the share code.
        preferences.savePartyJoinIntent(QStringLiteral("stale"));
        switch (pending) {
        case Pending::none:
            break;
        case Pending::partyWithIntent:
            preferences.savePartyJoinId(partyId);
            // Differs from the party's own "dating", so the row proves that the stored intent is
            // preferred.
            preferences.savePartyJoinIntent(QStringLiteral("date_night"));
            break;
        case Pending::partyWithoutIntent:
        case Pending::statusWithoutIntent:
            // With the leftover intent gone, the party's status is the only source left. The two
            // cases differ just in whether that reply names an intent.
            preferences.remove(QStringLiteral("pending_party_join_intent"));
            preferences.savePartyJoinId(partyId);
            // The party as its invitee sees it before joining.
            server().on("GET", "/party/{partyId}/status",
                FakeResponse::json(pending == Pending::statusWithoutIntent
                        ? Json { { "party_id", partyId.toStdString() } }
                        : Json { { "party_id", partyId.toStdString() }, { "intent", partyIntent.toStdString() } }));
            break;
        case Pending::shareCode:
            // Removed so that "study_buddies" can only come from looking up the share code.
            preferences.remove(QStringLiteral("pending_party_join_intent"));
            preferences.savePartyJoinShareCode(shareCode);
            break;
        case Pending::unknownShareCode:
            preferences.savePartyJoinShareCode(QStringLiteral("NOPE42"));
            break;
        case Pending::unreachableShareCode:
            preferences.savePartyJoinShareCode(shareCode);
            // A 503 and the dropped connection in the next case both count as no answer, unlike
            // the unknown code above, which the backend does answer.
            server().on("GET", "/party/info/{shareCode}", FakeResponse::reply(503, "{}"));
            break;
        case Pending::shareCodeConnectionLost:
            preferences.savePartyJoinShareCode(shareCode);
            server().on("GET", "/party/info/{shareCode}", FakeResponse::drop());
            break;
        }
        QWidget* context = openStack();
        runGate(context);

        if (expected == QLatin1String("shell")) {
            QCOMPARE(m_navigator->depth(), 1);
            QVERIFY(dynamic_cast<ChatHomeWrapper*>(m_navigator->currentScreen()));
        } else {
            // The shell, with the party's question on top: nothing is joined before "Join Party".
            QCOMPARE(m_navigator->depth(), 2);
            auto* ask = dynamic_cast<PartyJoinByCodeScreen*>(m_navigator->currentScreen());
            QVERIFY(ask);
            // It asks once it shows.
            m_navigator->show();
            // The party is looked up asynchronously, so the phase is polled; intent and party id
            // are compared only once it is confirming.
            QTRY_COMPARE(ask->controller()->phase(), PartyJoinByCodeController::Phase::confirming);
            QCOMPARE(ask->controller()->intent(), expected);
            QCOMPARE(ask->controller()->partyId(), partyId);
            QVERIFY(server().requestsTo("/party/" + partyId + "/join").isEmpty());
            ask->joinButton()->click();
            QTRY_VERIFY(dynamic_cast<PartyLobbyScreen*>(m_navigator->currentScreen()));
            auto* lobby = dynamic_cast<PartyLobbyScreen*>(m_navigator->currentScreen());
            QCOMPARE(lobby->intent, expected);
            QCOMPARE(lobby->partyId, std::optional<QString>(partyId));
            // The lobby takes the place of the question: shell plus lobby gives 2, where a push on
            // top of the question would give 3.
            QCOMPARE(m_navigator->depth(), 2);
        }
        QCOMPARE(stored(QStringLiteral("pending_party_join_id")), std::nullopt);
        QCOMPARE(stored(QStringLiteral("pending_party_join_share_code")),
            shareCodeKept ? std::optional<QString>(shareCode) : std::nullopt);
        // The intent shares the fate of the share code: "stale" is still stored in the two rows
        // that keep the code and is gone in the others.
        QCOMPARE(stored(QStringLiteral("pending_party_join_intent")).has_value(), shareCodeKept);
    }
    // Column names and types must match the QFETCH lines. Qt turns the plain string literals into
    // QString for the text columns. "shell" in the expected column is a marker for no question
    // screen, not an intent.
    void pendingPartyJoin_data()
    {
        QTest::addColumn<Pending>("pending");
        QTest::addColumn<QString>("partyIntent");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("shareCodeKept");
        QTest::newRow("none: shell, stale intent removed") << Pending::none << "dating"
                                                           << "shell" << false;
        QTest::newRow("party id with intent") << Pending::partyWithIntent << "dating"
                                              << "date_night" << false;
        QTest::newRow("party id, intent from status") << Pending::partyWithoutIntent << "dating"
                                                      << "dating" << false;
        // The host created the party as "dating", but the status reply leaves that out, so
        // "make_friends" shows the fallback.
        QTest::newRow("party id, status without intent") << Pending::statusWithoutIntent << "dating"
                                                         << "make_friends" << false;
        QTest::newRow("share code resolved") << Pending::shareCode << "study_buddies"
                                             << "study_buddies" << false;
        QTest::newRow("share code unknown") << Pending::unknownShareCode << "dating"
                                            << "shell" << false;
        QTest::newRow("share code unanswered: kept") << Pending::unreachableShareCode << "dating"
                                                     << "shell" << true;
        QTest::newRow("share code, connection lost: kept") << Pending::shareCodeConnectionLost << "dating"
                                                           << "shell" << true;
    }

    // The handle generation after a passed gate: straight to the backend with the token and
    // JSON, and only when the user has no handle but has a name.
    void handleGeneration()
    {
        QFETCH(QString, handle);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, event);
        QFETCH(bool, posted);
        signIn();
        verifyPhone();
        profile()["handle"] = handle.isEmpty() ? Json(nullptr) : Json(handle.toStdString());
        // Tests isNull(), not isEmpty(): QString() in the "no names" row becomes JSON null, while
        // "" in the "last name only" row stays an empty string and is expected as such in the
        // posted body.
        profile()["first_name"] = firstName.isNull() ? Json(nullptr) : Json(firstName.toStdString());
        profile()["last_name"] = lastName.toStdString();
        // With a stored photo address the shell the gate leaves for asks for no user record of
        // its own, so the record read here is the handle generation's.
        Preferences::instance().setString(
            QStringLiteral("profile_image_url"), QStringLiteral("https://cdn.talvio.app/p.png"));
        // Drops the requests made by signing in and verifying, so the counts below cover the
        // gate's run alone.
        server().clearRequests();

        runGate(openStack());
        // Generation may still be running when the gate's task is done. The request counts mean
        // something only after its closing event, above all the expected zero posts.
        QVERIFY(waitForEvent(event));
        QVERIFY(dynamic_cast<ChatHomeWrapper*>(m_navigator->currentScreen()));

        const QList<RecordedRequest> userInfo = server().requestsTo(QStringLiteral("/getUserInfo"), "GET");
        QCOMPARE(userInfo.size(), 1);
        QCOMPARE(userInfo[0].queryValue(QStringLiteral("user_id")), m_userId);
        QCOMPARE(userInfo[0].header("Authorization"), "Bearer " + m_token.toUtf8());
        QVERIFY(!userInfo[0].hasHeader("X-Device-ID"));
        const QList<RecordedRequest> generate = server().requestsTo(QStringLiteral("/handle/auto-generate"), "POST");
        QCOMPARE(generate.size(), posted ? 1 : 0);
        if (posted) {
            QVERIFY(generate[0].header("Content-Type").startsWith("application/json"));
            QVERIFY(generate[0].json()
                == (Json { { "first_name", firstName.toStdString() }, { "last_name", lastName.toStdString() } }));
            // Read from the backend's profile, which was null before the run, so the post really
            // created a handle.
            QVERIFY(!QString::fromStdString(profile().at("handle").get<std::string>()).isEmpty());
            QCOMPARE(stored(kThrottleKey), std::nullopt);
        } else {
            // A skip leaves the attempt time stored, whether the handle existed already or the
            // name was missing.
            QVERIFY(stored(kThrottleKey));
        }
    }
    void handleGeneration_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("posted");
        QTest::newRow("has a handle") << "ada"
                                      << "Ada"
                                      << ""
                                      << "handle_autogen_skipped_exists" << false;
        QTest::newRow("no names") << "" << QString() << ""
                                  << "handle_autogen_skipped_no_name" << false;
        QTest::newRow("first name") << ""
                                    << "Ada"
                                    << ""
                                    << "handle_autogen_succeeded" << true;
        QTest::newRow("last name only") << ""
                                        << ""
                                        << "Lovelace"
                                        << "handle_autogen_succeeded" << true;
    }
};

#include "tests/support/test_registration.h"
// The Q_OBJECT class is defined in a .cpp file, so moc's output has to be included after it, as
// the last line does.
TALVIO_TEST_MAIN(TestPostAuthGate)
#include "tst_post_auth_gate.moc"
