/*
 * Drives the app's deep link handling end to end: a fake link source feeds URLs into the
 * `DeepLinkService` singleton, a fake server answers party lookups, and the results are read back
 * from stored preferences, navigator depth, captured log lines and recorded requests. A test signs
 * in and opens the app first where its case needs that, then starts the service, then sends a link
 * or asks for the launch link. Time is virtual, so lookups, retries and the duplicate window
 * advance only as the tests move the clock. The service and the preferences are singletons, so
 * set-up and teardown run around each data row.
 */
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/party_join_by_code_screen.h"
#include "app/main/app_routes.h"
#include "app/main/my_app_state.h"
#include "app/services/links/deep_link_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_app_links.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// These must be the keys that the `savePartyJoin...` calls write and the service fills; the tests
// read them back by name.
const QString kPendingIdKey = QStringLiteral("pending_party_join_id");
const QString kPendingCodeKey = QStringLiteral("pending_party_join_share_code");
const QString kPendingIntentKey = QStringLiteral("pending_party_join_intent");

// The party lookup: every share code names the party "p-" + code with an intent, except a few
// that stand for the backend's other answers.
FakeResponse partyByShareCode(const RecordedRequest& request)
{
    // The raw path is still percent-encoded, so a code sent as `AB%2F12` is compared and echoed in
    // that form, never as `AB/12`.
    const QString code = QString::fromUtf8(request.rawPath.mid(QByteArray("/party/info/").size()));
    if (code == QLatin1String("MISSING"))
        return FakeResponse::json({ { "error", "Party not found" } }, 404);
    // The handler keeps no state, so a retried request gets the same 500 again and the lookup ends
    // in failure.
    if (code == QLatin1String("BROKEN"))
        return FakeResponse::json({ { "error", "Internal error" } }, 500);
    // A successful answer that lacks the id; the rows below expect it to count as a failed lookup.
    if (code == QLatin1String("NOID"))
        return FakeResponse::json({ { "intent", "make_friends" } });
    // A missing intent, by contrast, still counts as a found party.
    if (code == QLatin1String("NOINTENT"))
        return FakeResponse::json({ { "party_id", "p-NOINTENT" } });
    return FakeResponse::json({ { "party_id", "p-" + code.toStdString() }, { "intent", "make_friends" } });
}

} // namespace

// Tests with a `_data` slot run once per row of its table, and `init()` and `cleanup()` wrap each
// of those runs, so no row sees the navigator or fixture of another.
class TestDeepLinkService : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Not owned here: `install()` hands it out anew in `init()`, and this class never deletes it.
    FakeAppLinks* m_links = nullptr;
    // Null until `openApp()` runs. Rows without the app on screen depend on that, so code shared
    // by the rows must not dereference it unchecked.
    std::unique_ptr<Navigator> m_navigator;

    VirtualClock& clock() { return m_f->clock; }
    // An empty optional means that nothing is stored under the key, which is how the tests tell
    // "not kept" from a kept value.
    std::optional<QString> stored(const QString& key) { return Preferences::instance().getString(key); }

    // Called before `startService()` in these tests, so the user is already there when a link
    // arrives.
    void signIn() { m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600)); }

    // The app on screen: the root navigator with the app's route table and one screen on it.
    void openApp()
    {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(400, 800);
        AppRoutes::install(*m_navigator);
        // Ties this navigator to the app-wide key; a test that skips `openApp()` sets up no
        // navigator under it.
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        // The plain widget makes the depth 1, the baseline of the later checks: still 1 means
        // nothing was opened, 2 means one screen was pushed.
        m_navigator->push(new QWidget);
    }

    // Starts the service, with a launch link when one is given.
    void startService(const std::optional<QString>& launchLink = std::nullopt)
    {
        // Set before `init()`, so the launch link is in place when the service starts; `nullopt`
        // stands for a start without one.
        m_links->initialLink = launchLink;
        DeepLinkService::instance().init();
    }

    // Leaves an earlier join behind. Its values differ from anything the fake lookup answers, so a
    // check can tell a leftover from a fresh write.
    void storePendingJoin()
    {
        Preferences::instance().savePartyJoinId(QStringLiteral("p-old"));
        Preferences::instance().savePartyJoinShareCode(QStringLiteral("OLD"));
        Preferences::instance().savePartyJoinIntent(QStringLiteral("old_intent"));
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_f->server.on("GET", "/party/info/*", &partyByShareCode);
        // The fake has to be in place before `startService()` runs, as the service gets its links
        // from it.
        m_links = FakeAppLinks::install();
        MyAppState::installLinkRoutes();
    }
    void cleanup()
    {
        // Teardown reverses the set-up: the service stops first, while the navigator and the
        // fixture's clock and server still exist, then the navigator goes, then the fixture.
        DeepLinkService::instance().dispose();
        m_navigator.reset();
        m_f.reset();
    }

    // What a later link leads to, signed out: the party lookup it makes (its raw path), or the
    // referral code it keeps.
    void whatALinkDoes_data()
    {
        // An empty `lookup` means that no request may be made; an empty `referral` means that the
        // key must be absent.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("lookup");
        QTest::addColumn<std::optional<QString>>("referral");
        const std::optional<QString> none;

        QTest::newRow("party on the web app's host")
            << "https://app.talvio.app/join/ABC" << QByteArray("/party/info/ABC") << none;
        QTest::newRow("party on the bare domain")
            << "https://talvio.app/join/ABC" << QByteArray("/party/info/ABC") << none;
        // The scheme is not checked and the host is compared without regard to case, while the
        // code in the path keeps its own.
        QTest::newRow("any scheme, host in capitals")
            << "talvio://APP.Talvio.App/join/ABC" << QByteArray("/party/info/ABC") << none;
        // The path is split before it is decoded. Decoding first would turn `%2F` into a slash and
        // give three segments, and `%3F` must not start a query. The lookup carries the code
        // encoded again.
        QTest::newRow("the code stays one segment")
            << "https://talvio.app/join/AB%2F12%20x%3Fy" << QByteArray("/party/info/AB%2F12%20x%3Fy") << none;
        QTest::newRow("three segments") << "https://talvio.app/join/ABC/more" << QByteArray() << none;
        // `/join/ABC/` splits into `join`, `ABC` and an empty segment: three, where a party link
        // needs exactly two.
        QTest::newRow("a trailing slash adds an empty segment")
            << "https://talvio.app/join/ABC/" << QByteArray() << none;
        QTest::newRow("join alone") << "https://talvio.app/join" << QByteArray() << none;
        // Unlike the host, the path is case-sensitive.
        QTest::newRow("JOIN in capitals") << "https://talvio.app/JOIN/ABC" << QByteArray() << none;
        QTest::newRow("another host") << "https://talvio.example/join/ABC" << QByteArray() << none;
        // Hosts match whole: `app.` is accepted as a name of its own, not as one of many
        // sub-domains.
        QTest::newRow("a sub-domain of the bare domain") << "https://www.talvio.app/join/ABC" << QByteArray() << none;

        QTest::newRow("referral") << "https://talvio.app/?ref=TALVIO-AB12" << QByteArray()
                                  << std::optional<QString>("TALVIO-AB12");
        QTest::newRow("referral prefix in lower case keeps its case")
            << "https://talvio.app/signup?ref=talvio-ab12" << QByteArray() << std::optional<QString>("talvio-ab12");
        QTest::newRow("invite when there is no ref")
            << "talvio://talvio.app/?invite=TALVIO-INV" << QByteArray() << std::optional<QString>("TALVIO-INV");
        // The presence of `ref` decides, not its content: the empty value is taken, fails the
        // prefix test, and `invite` is not consulted.
        QTest::newRow("an empty ref hides a valid invite")
            << "https://talvio.app/?ref=&invite=TALVIO-INV" << QByteArray() << none;
        QTest::newRow("without the prefix") << "https://talvio.app/?ref=FRIEND-1" << QByteArray() << none;
        QTest::newRow("referral on the web app's host")
            << "https://app.talvio.app/?ref=TALVIO-AB12" << QByteArray() << none;
        // The host would allow a referral, but a link that matches as a party link goes no
        // further.
        QTest::newRow("a party link's ref is no referral")
            << "https://talvio.app/join/ABC?ref=TALVIO-AB12" << QByteArray("/party/info/ABC") << none;
    }
    void whatALinkDoes()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, lookup);
        QFETCH(std::optional<QString>, referral);
        startService();

        m_links->send(link);
        if (lookup.isEmpty()) {
            // Gives a deferred lookup time to go out; checking at once could pass merely because
            // the request had not been sent yet.
            clock().advance(100);
            QCOMPARE(m_f->server.requestCount(), 0);
        } else {
            // Signed out: the party waits for the gate after sign-in.
            QVERIFY(ServerTime::runUntil(
                clock(), [&] { return stored(kPendingIdKey).has_value(); }, 5000));
            // Exactly one request, and without credentials, since nobody is signed in.
            QCOMPARE(m_f->server.requestCount(), 1);
            const RecordedRequest sent = m_f->server.requests().first();
            QCOMPARE(sent.rawPath, lookup);
            QVERIFY(!sent.hasHeader("Authorization"));
        }
        // Checked for party rows too, so a party link that stored a referral code would fail here.
        QCOMPARE(stored(QStringLiteral("referral_code")), referral);
    }

    // A failed stream of links is logged and the subscription stays: a later link is handled.
    void aStreamErrorIsLoggedAndLinksStillCome()
    {
        startService();
        // Starts after the service, so lines logged during start-up stay out of the comparison.
        LogCapture log;
        m_links->failStream(QStringLiteral("Address in use"));
        QCOMPARE(log.linesStartingWith("[DeepLink] Stream error: "),
            QStringList { "[DeepLink] Stream error: Address in use" });
        // The check follows without moving the clock: a referral code is stored before `send()`
        // returns.
        m_links->send(QStringLiteral("https://talvio.app/?ref=TALVIO-S1"));
        QCOMPARE(stored(QStringLiteral("referral_code")), std::optional<QString>("TALVIO-S1"));
    }

    // The same link let through at most once in 3 s; a suppressed repeat does not renew the
    // window, and a path written another way is the same link.
    void repeatsWithinThreeSecondsAreSuppressed()
    {
        startService();
        const QString link = QStringLiteral("https://talvio.app/?ref=TALVIO-R1");
        // The window is 3000 ms from the last link let through. The link at 0 passes and 2000 is
        // suppressed; 4000 passes because it is counted from 0, whereas a renewed window would
        // have lasted until 5000. Then 6000 is only 2000 after 4000 and is suppressed, and 8000
        // passes. At 8500 the window is still open, but the link is a different one.
        const struct {
            qint64 atMs;
            QString link;
            bool handled;
        } steps[] = {
            { 0, link, true },
            { 2000, QStringLiteral("https://talvio.app/a/../?ref=TALVIO-R1"), false },
            { 4000, link, true },
            { 6000, link, false },
            { 8000, link, true },
            { 8500, QStringLiteral("https://talvio.app/?ref=TALVIO-R2"), true },
        };
        LogCapture log;
        qint64 nowMs = 0;
        for (const auto& step : steps) {
            // `atMs` is absolute while the clock takes a difference, for example 8500 - 8000 =
            // 500, so the steps must stay in ascending order.
            clock().advance(step.atMs - nowMs);
            nowMs = step.atMs;
            // Clears the previous step's code, so that a stored value proves this step was
            // handled.
            Preferences::instance().remove(QStringLiteral("referral_code"));
            m_links->send(step.link);
            QVERIFY2(stored(QStringLiteral("referral_code")).has_value() == step.handled,
                qPrintable(QStringLiteral("at %1 ms").arg(step.atMs)));
        }
        // Two steps are suppressed, and both log the normalised link: the one sent with `/a/../`
        // appears as `/`.
        QCOMPARE(log.linesStartingWith("[DeepLink] Duplicate link suppressed: "),
            QStringList(2, "[DeepLink] Duplicate link suppressed: " + link));
    }

    // The referral code kept is the last valid link's: a later valid code replaces an earlier one;
    // a link that carries none leaves it.
    void theLastReferralCodeIsKept_data()
    {
        // Where `kept` is `TALVIO-FIRST`, the later link must neither replace the stored code nor
        // erase it.
        QTest::addColumn<QString>("later");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a later ref") << "https://talvio.app/?ref=TALVIO-SECOND"
                                     << "TALVIO-SECOND";
        QTest::newRow("a later invite") << "https://talvio.app/?invite=TALVIO-SECOND"
                                        << "TALVIO-SECOND";
        QTest::newRow("in lower case, with its own case") << "https://talvio.app/?ref=talvio-second"
                                                          << "talvio-second";
        QTest::newRow("without the prefix") << "https://talvio.app/?ref=FRIEND-2"
                                            << "TALVIO-FIRST";
        QTest::newRow("on the web app's host") << "https://app.talvio.app/?ref=TALVIO-SECOND"
                                               << "TALVIO-FIRST";
        QTest::newRow("an empty ref next to an invite") << "https://talvio.app/?ref=&invite=TALVIO-SECOND"
                                                        << "TALVIO-FIRST";
    }
    void theLastReferralCodeIsKept()
    {
        QFETCH(QString, later);
        QFETCH(QString, kept);
        startService();
        m_links->send(QStringLiteral("https://talvio.app/?ref=TALVIO-FIRST"));
        QCOMPARE(stored(QStringLiteral("referral_code")), std::optional<QString>("TALVIO-FIRST"));
        // Moves past the full window, so duplicate suppression cannot be what decides the result.
        clock().advance(DeepLinkService::kDuplicateWindowMs);
        m_links->send(later);
        QCOMPARE(stored(QStringLiteral("referral_code")), std::optional<QString>(kept));
    }

    // The launch link is handled once, to its end, when the splash screen asks: a party link is
    // kept for the gate after sign-in even for a signed-in user with the app on screen.
    void theLaunchPartyLinkIsKeptForTheGate()
    {
        signIn();
        openApp();
        startService(QStringLiteral("https://app.talvio.app/join/LAUNCH"));
        // Starting the service makes no lookup for the launch link; that waits for
        // `processPendingInitialLink()`.
        QCOMPARE(m_f->server.requestCount(), 0);

        // The task is started without blocking, because its lookup finishes only while `runUntil`
        // drives the clock.
        auto first = TaskTest::start(DeepLinkService::instance().processPendingInitialLink());
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return first.done(); }, 5000));
        QVERIFY(first.result());
        QCOMPARE(stored(kPendingIdKey), std::optional<QString>("p-LAUNCH"));
        QCOMPARE(stored(kPendingCodeKey), std::optional<QString>("LAUNCH"));
        QCOMPARE(stored(kPendingIntentKey), std::optional<QString>("make_friends"));
        // No join screen, although a signed-in user with the app open would get one from a later
        // link.
        QCOMPARE(m_navigator->depth(), 1);

        // The first call used the link up: the second returns false and the request count stays at
        // 1.
        QVERIFY(!TaskTest::waitForTask(DeepLinkService::instance().processPendingInitialLink()));
        QCOMPARE(m_f->server.requestCount(), 1);
    }

    // A party link while the app runs: the join screen once, or the keys the gate reads, or, when
    // the party is not found, no pending join at all: the failed lookup is logged, the three keys
    // go, and nothing is shown.
    void aLaterPartyLink_data()
    {
        // The first four columns set the scene, the rest state the outcome: a non-empty
        // `pushedCode` expects the join screen, a set `id` expects stored keys, and `notFound`
        // expects the failure line in the log.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("appOnScreen");
        QTest::addColumn<bool>("earlierJoin");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("pushedCode");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QString>>("shareCode");
        QTest::addColumn<std::optional<QString>>("intent");
        QTest::addColumn<bool>("notFound");
        const std::optional<QString> none;

        QTest::newRow("signed in, app on screen: the join screen") << true << true << false << "ABC"
                                                                   << "ABC" << none << none << none << false;
        // The link carries the code encoded and the screen gets it decoded: `AB%2F12%20x` becomes
        // `AB/12 x`.
        QTest::newRow("signed in: a code with / and a blank reaches the screen whole")
            << true << true << false << "AB%2F12%20x"
            << "AB/12 x" << none << none << none << false;
        QTest::newRow("signed out: kept for the gate")
            << false << true << false << "ABC"
            << "" << std::optional<QString>("p-ABC") << std::optional<QString>("ABC")
            << std::optional<QString>("make_friends") << false;
        QTest::newRow("signed out, no intent: an earlier intent goes")
            << false << true << true << "NOINTENT"
            << "" << std::optional<QString>("p-NOINTENT") << std::optional<QString>("NOINTENT") << none << false;
        // Differs from the signed-out row above in one point: here a lookup without an intent
        // leaves the stored `old_intent` alone, while there it is removed.
        QTest::newRow("signed in, no navigator: kept, an earlier intent stays")
            << true << false << true << "NOINTENT"
            << "" << std::optional<QString>("p-NOINTENT") << std::optional<QString>("NOINTENT")
            << std::optional<QString>("old_intent") << false;
        QTest::newRow("not found: an earlier pending join goes") << true << true << true << "MISSING"
                                                                 << "" << none << none << none << true;
        // Ends like a party that is not found, but only once the retries are used up.
        QTest::newRow("server error: an earlier pending join goes") << false << true << true << "BROKEN"
                                                                    << "" << none << none << none << true;
        QTest::newRow("an answer without a party id") << true << true << true << "NOID"
                                                      << "" << none << none << none << true;
    }
    void aLaterPartyLink()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, appOnScreen);
        QFETCH(bool, earlierJoin);
        QFETCH(QString, code);
        QFETCH(QString, pushedCode);
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QString>, shareCode);
        QFETCH(std::optional<QString>, intent);
        QFETCH(bool, notFound);
        // Connected before the link is sent, so a notice shown at any point of the handling is
        // recorded.
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        if (signedIn)
            signIn();
        if (appOnScreen)
            openApp();
        if (earlierJoin)
            storePendingJoin();
        startService();
        LogCapture log;

        m_links->send("https://app.talvio.app/join/" + code);
        // Waits for the sign that fits the row: the second screen, the new id, or the failure
        // line. The order matters, because the row without a navigator must not reach
        // `m_navigator`. An earlier `p-old` does not end the wait, as the id has to equal the
        // expected one. The server error takes longest: 1 + 2 + 3 = 6 s of retry delays, within
        // the 10 s limit.
        const auto handled = [&] {
            if (!pushedCode.isEmpty())
                return m_navigator->depth() == 2;
            if (id)
                return stored(kPendingIdKey) == id;
            return log.lines().contains("[DeepLink] Party lookup failed for share code: " + code);
        };
        // The request core retries a server error after 1, 2 and 3 s.
        QVERIFY(ServerTime::runUntil(clock(), handled, 10'000));
        // Leaves room for a late second push or write, which the checks below would then catch.
        clock().advance(100);

        if (!pushedCode.isEmpty()) {
            QCOMPARE(m_navigator->depth(), 2);
            // Depth alone does not tell which screen was pushed; the cast yields null for any
            // other type.
            auto* join = dynamic_cast<PartyJoinByCodeScreen*>(m_navigator->currentScreen());
            QVERIFY(join);
            QCOMPARE(join->shareCode, pushedCode);
        } else if (appOnScreen) {
            QCOMPARE(m_navigator->depth(), 1);
        }
        // Rows that open the join screen expect all three to be absent: the join is either shown
        // or kept, not both.
        QCOMPARE(stored(kPendingIdKey), id);
        QCOMPARE(stored(kPendingCodeKey), shareCode);
        QCOMPARE(stored(kPendingIntentKey), intent);
        // A party that cannot be found is logged only.
        QCOMPARE(log.lines().contains("[DeepLink] Party lookup failed for share code: " + code), notFound);
        // `value()` returns a default when the index is out of range, so the message can be built
        // even when no notice was recorded.
        if (notFound)
            QVERIFY2(notices.isEmpty(), qPrintable(notices.value(0).value(1).toString()));
    }

    // A checkout's return is no link of this service: at launch or while the app runs, signed in
    // with the app on screen, it opens nothing, asks nothing and logs nothing; on the bare domain
    // its referral code is kept as any other link's.
    void aPaymentReturnIsIgnored_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("atLaunch");
        QTest::addColumn<std::optional<QString>>("referral");
        const std::optional<QString> none;

        QTest::newRow("success with a coin pack")
            << "talvio://app.talvio.app/payment-success?product=coins_20" << false << none;
        QTest::newRow("success with a tier, bare domain")
            << "https://talvio.app/payment-success?tier=pro" << false << none;
        QTest::newRow("cancel") << "talvio://app.talvio.app/payment-cancel" << false << none;
        QTest::newRow("as the launch link") << "talvio://app.talvio.app/payment-success?tier=basic" << true << none;
        // The one row that stores something: the payment path opens nothing, yet its `ref` is read
        // because the host is the bare domain.
        QTest::newRow("a referral on the bare domain")
            << "https://talvio.app/payment-success?product=coins_4&ref=TALVIO-PAY1" << false
            << std::optional<QString>("TALVIO-PAY1");
        QTest::newRow("a referral on the web app's host")
            << "https://app.talvio.app/payment-cancel?ref=TALVIO-PAY1" << false << none;
    }
    void aPaymentReturnIsIgnored()
    {
        QFETCH(QString, link);
        QFETCH(bool, atLaunch);
        QFETCH(std::optional<QString>, referral);
        signIn();
        openApp();
        // The link takes one of two ways in: as the launch link here, or through the running
        // stream below.
        startService(atLaunch ? std::optional<QString>(link) : std::nullopt);
        LogCapture log;
        // True says that a launch link was there and has been dealt with, not that it led
        // anywhere.
        if (atLaunch)
            QVERIFY(TaskTest::waitForTask(DeepLinkService::instance().processPendingInitialLink()));
        else
            m_links->send(link);
        clock().advance(100);

        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_f->server.requestCount(), 0);
        QCOMPARE(stored(QStringLiteral("referral_code")), referral);
        // The prefix covers the service's failure and duplicate lines alike; on a mismatch the
        // whole log is printed.
        QVERIFY2(log.linesStartingWith("[DeepLink]").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    // A development build reaches the matchmaking waiting screen by hand, as a search would.
    void aDevelopmentLinkStartsASearch_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("mock");
        QTest::addColumn<QString>("intent");
        // The link names no intent, so `faith` is the value expected by default.
        QTest::newRow("mock") << "talvio://app.talvio.app/dev/matchmaking?mock=1" << true << "faith";
        QTest::newRow("an intent") << "talvio://app.talvio.app/dev/matchmaking?intent=bible_study" << false
                                   << "bible_study";
    }
    void aDevelopmentLinkStartsASearch()
    {
        QFETCH(QString, link);
        QFETCH(bool, mock);
        QFETCH(QString, intent);
        signIn();
        openApp();
        startService();
        m_links->send(link);
        clock().advance(100);

        QCOMPARE(m_navigator->depth(), 2);
        auto* screen = dynamic_cast<MatchmakingWaitingScreen*>(m_navigator->currentScreen());
        QVERIFY(screen);
        // The query has to arrive in the screen's options: `mock=1` sets the mode, and the intent
        // becomes the single entry of `interests`.
        QCOMPARE(screen->controller().options().isMockMode, mock);
        QCOMPARE(screen->controller().options().interests, std::optional<QStringList>(QStringList { intent }));
        // The join request is checked for a real search only.
        if (mock)
            return;
        // The request reaches the server some time after the screen opens, so it is awaited before
        // the requests are filtered by path.
        QVERIFY(m_f->server.waitForRequests(1));
        const auto joins = m_f->server.requestsTo("/video/matchmaking/join");
        QCOMPARE(joins.size(), 1);
        // The intent goes out as a JSON array with one string, `["bible_study"]`, not as a bare
        // string.
        QVERIFY(joins.first().json()["interests"] == Json::array({ intent.toStdString() }));
    }
};

#include "tests/support/test_registration.h"
// The `.moc` include has to follow the class, because a `Q_OBJECT` class defined in a .cpp file
// gets its meta-object code from there.
TALVIO_TEST_MAIN(TestDeepLinkService)
#include "tst_deep_link_service.moc"
