/*
 * Exercises the combined sign-in screen under Qt Test, from its opening fade to the hand-over to
 * phone verification. The init() slot gives a test its own fixture and fake backend; users,
 * backend answers and stored preferences are then prepared before the screen opens, because
 * opening already acts on them. Time in the screen runs on the fixture's virtual clock, so fades
 * and timers move only when a test advances it. Outcomes are read from the stored preferences, the
 * captured events, the backend's request log and the navigator's current route. A screen pointer
 * that turns null is the sign that sign-in has left the screen.
 */
#include "app/activities/enhanced_splash_screen.h"
#include "app/api/api_base_service.h"
#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/widgets/entrance_effect.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/auth/unified_auth_flow.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/services/storage_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "app/widgets/phone_number_input.h"
#include "app/widgets/talvio_logo_widget.h"
#include "host/plugins/cognito_auth_client.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/molecules/feedback/focus_ring.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"
#include "tests/auth/sign_in_test_support.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {

// The shared address of the pool account, the client's attributes and the backend profile. The
// hand-over tests also expect it back as the stored user_email.
const QString kSocialEmail = QStringLiteral("gia@talvio.app");
// A limit in real milliseconds for QTest::qWaitFor, used where the main road waits on real network
// traffic. It is unrelated to the virtual clock that settle() advances.
constexpr int kUnifiedAuthScreenNetworkMs = 10'000;

// What the backend knows of the social user when it is asked for /getUserInfo. For existing, the
// profile is given a first name and an empty last name; for existingWithoutName the test leaves
// the profile as it is; newUser is answered with a 404.
enum class Probe { existing, existingWithoutName, newUser };

} // namespace

// addColumn and QFETCH need Probe as a known meta-type. The macro specialises a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Probe)

class TestUnifiedAuthScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Holds the local server whose address init() gives to the app. It must outlive the screens,
    // which may still have requests under way when a test ends.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<Navigator> m_navigator;
    // Watches the screen without owning it. It becomes null when the screen is destroyed, so
    // predicates that wait for a finished sign-in test !m_screen, while those that expect the
    // screen to stay may use it directly.
    QPointer<UnifiedAuthScreen> m_screen;

    CognitoArea& pool() { return m_backend->area<CognitoArea>(); }
    FakeAuthClient& auth() { return *m_f->auth; }
    // An absent key gives nullopt, which the tests keep apart from a stored empty string: "nothing
    // was stored" is checked against nullopt.
    std::optional<QString> stored(const QString& key) { return Preferences::instance().getString(key); }
    std::optional<bool> storedFlag(const QString& key) { return Preferences::instance().getBool(key); }

    // The sign-in screen as the navigator's only route, over the backend.
    UnifiedAuthScreen* open(QSize size = QSize(420, 860))
    {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(size);
        // Sets the key that AppNavigator holds, so that navigation asked for through AppNavigator
        // lands in this navigator. It is set before the push, since a screen may start navigating
        // as soon as it opens.
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        m_screen = new UnifiedAuthScreen;
        m_navigator->push(m_screen);
        m_navigator->show();
        return m_screen;
    }
    // Lets the fade and the screen's queued steps run.
    void settle(qint64 ms = UnifiedAuthScreen::kFadeDurationMs + 200)
    {
        // The first advance finishes a fade or timer that is already running, the event pass
        // delivers the calls it queued, and the second advance runs what those calls started, such
        // as the fade back in. With the default each advance is 200 ms longer than one fade, so a
        // single call takes a mode change from fade-out to full opacity.
        m_f->clock.advance(ms);
        QCoreApplication::processEvents();
        m_f->clock.advance(ms);
    }
    QWidget* current() { return m_navigator->currentScreen(); }

    // A user of the fake backend signed in to the test client as a social user would be.
    QString socialUser(const QString& given, const QString& family)
    {
        // Returns the user's sub, which tests later expect as the stored user_id and which
        // profile() takes to find the backend record.
        return SignInTest::addSocialUser(pool(), auth(), kSocialEmail, given, family);
    }
    // The real authentication client in place of the test one, over the fake backend's user pool.
    void useTheUserPoolClient()
    {
        // Finds a free port for the redirect: listen() without a port lets the system choose one,
        // the number is read while the socket is open, and the socket is closed again so that the
        // port can be used by the sign-in.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 redirectPort = probe.serverPort();
        probe.close();
        // The test client is registered under the same channel, so it has to go before the real
        // one takes its place. The tests that call this helper do not use auth() afterwards, as
        // the fake no longer serves the app.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel));
        auto* client = new CognitoAuthClient;
        client->configure(pool().clientConfiguration(redirectPort));
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
    }
    // Returns a reference to the backend's own record, so assigning to a field changes what the
    // backend answers from then on. Edit it before the sign-in starts.
    Json& profile(const QString& sub) { return m_backend->area<AccountArea>().profileOf(sub, kSocialEmail); }
    void intakeDone(bool done)
    {
        // The answer carries no flag, only counts: 18 of 18 is a finished intake and 2 of 18 an
        // unfinished one. The expected In_take_status follows from comparing the two.
        m_backend->server().on("GET", "/getIntake",
            done ? FakeResponse::json({ { "progress", { { "completed", 18 }, { "total", 18 } } } })
                 : FakeResponse::json({ { "progress", { { "completed", 2 }, { "total", 18 } } } }));
    }

private slots:
    // Runs before each test and each data row, so nothing registered on one backend reaches the
    // next. The backend has to be listening before its base URL is passed to the configuration,
    // and the configuration has to be set before a screen opens.
    void init()
    {
        // Nested graphics effects show up as painter warnings.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^QPainter|QWidgetEffectSource")));
        m_f = std::make_unique<ApiTestFixture>();
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->listen());
        EnvConfig::setApiBaseUrlOverride(m_backend->baseUrl().toString());
        StorageService::instance().init();
        FakeUrlLauncher::install();
    }
    void cleanup()
    {
        // Tears down in the reverse order of use: the screens go while the backend and the
        // fixture's clock still exist, then the backend, then the fixture. The URL override is
        // cleared last so that it does not outlive the server it names.
        m_navigator.reset();
        m_backend.reset();
        m_f.reset();
        EnvConfig::setApiBaseUrlOverride({});
    }

    // Opening ends a redirect, fades the lower area in after 100 ms and plays the entrance.
    void openingFadesInAndEndsTheRedirect()
    {
        // The redirect is begun by hand first; otherwise the later check that none is in progress
        // would pass without the screen having done anything.
        AppNotices::instance().beginAuthRedirect();
        open();
        QCoreApplication::processEvents();
        QVERIFY(!AppNotices::instance().isAuthRedirectInProgress());
        QCOMPARE(m_screen->authMode(), AuthMode::initial);
        QCOMPARE(m_screen->lowerAreaOpacity(), 0.0);
        const auto views = m_f->events.take(QStringLiteral("screen_view"));
        QCOMPARE(views.size(), 1);
        QCOMPARE(views[0].properties.value("screen_name").toString(), QStringLiteral("unified_auth"));
        QCOMPARE(views[0].properties.value("auth_mode").toString(), QStringLiteral("initial"));

        // The cancel control starts last and ends at 90 % opacity.
        QVERIFY(m_screen->entrance("cancelButton"));
        m_f->clock.advance(100);
        // At exactly 100 ms the fade is only due to begin, and its first step may or may not have
        // run. Both zero and a value just above it are therefore accepted.
        QVERIFY(m_screen->lowerAreaOpacity() == 0.0 || m_screen->lowerAreaOpacity() < 0.1);
        QCOMPARE(m_screen->entrance("cancelButton")->opacity(), 0.0);
        QVERIFY(m_screen->entrance("logoGroup")->opacity() > 0.0);
        QVERIFY(m_screen->entrance("logoGroup")->offset() < 30.0);
        // Together with the 100 ms before, this puts the clock at 1400 ms, by which time the fade
        // and the entrance effects must have reached their final values.
        m_f->clock.advance(1300);
        QCOMPARE(m_screen->lowerAreaOpacity(), 1.0);
        QCOMPARE(m_screen->entrance("cancelButton")->opacity(), 0.9);
        QCOMPARE(m_screen->entrance("googleButton")->scale(), 1.0);
        QCOMPARE(m_screen->entrance("logoGroup")->offset(), 0.0);
    }

    // Mode changes wait for the fade-out; only the last one asked for during it is applied.
    void modeSwitches()
    {
        open();
        settle();
        // Drops the events of the opening, so that the counts below cover mode changes only.
        m_f->events.take();
        WidgetTest::click(WidgetTest::find(m_screen, "emailButton"));
        // The click has only started the fade-out here. The mode is replaced once the old content
        // is invisible, which is why the new value shows up only after settle().
        QCOMPARE(m_screen->authMode(), AuthMode::initial);
        settle();
        QCOMPARE(m_screen->authMode(), AuthMode::email);
        QVERIFY(m_screen->authFlow());
        QVERIFY(!WidgetTest::find(m_screen, "logoGroup")->isVisibleTo(m_screen));
        QCOMPARE(m_screen->lowerAreaOpacity(), 1.0);
        auto changed = m_f->events.take(QStringLiteral("auth_mode_changed"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0].properties.value("new_mode").toString(), QStringLiteral("AuthMode.email"));
        QCOMPARE(changed[0].properties.value("has_email").toBool(), false);

        // Two changes during one fade-out: the first (and its e-mail) is never applied.
        m_screen->updateAuthMode(AuthMode::password, QStringLiteral("a@b.co"));
        // This step must stay shorter than the fade-out. If kFadeDurationMs fell to 200 or less,
        // password mode would be applied before signup is asked for, and the replacement of a
        // pending change would no longer be tested.
        m_f->clock.advance(200);
        m_screen->updateAuthMode(AuthMode::signup);
        settle();
        QCOMPARE(m_screen->authMode(), AuthMode::signup);
        QCOMPARE(m_screen->email(), std::nullopt);
        QCOMPARE(m_screen->authFlow()->authMode(), AuthMode::signup);
        // The event is sent per request, not per applied mode: the dropped change to password and
        // the applied one to signup make two.
        QCOMPARE(m_f->events.take(QStringLiteral("auth_mode_changed")).size(), 2);

        m_screen->updateAuthMode(AuthMode::password, QStringLiteral("a@b.co"));
        settle();
        QCOMPARE(m_screen->email(), std::optional<QString>("a@b.co"));
        m_screen->updateAuthMode(AuthMode::signup);
        settle();
        QCOMPARE(m_screen->email(), std::optional<QString>("a@b.co"));

        m_screen->updateAuthMode(AuthMode::initial);
        settle();
        QCOMPARE(m_screen->authMode(), AuthMode::initial);
        // The flow may outlive the mode change by a few turns of the event loop, so its removal is
        // polled for instead of checked at once.
        QTRY_VERIFY(!m_screen->authFlow());
        QVERIFY(WidgetTest::find(m_screen, "googleButton"));
        QVERIFY(WidgetTest::find(m_screen, "logoGroup")->isVisibleTo(m_screen));
    }

    // Tab goes round the sign-in choices only: every stop is a control that acts on its key,
    // ringed while it holds the focus; nothing that cannot act (the page, its scroll area) is one.
    void everyTabStopIsARingedControl()
    {
        FocusRing::install();
        open();
        // Each advance of 1500 ms outlasts the 1400 ms after which the entrance is known to be
        // over, so the controls stand still when the focus starts to move.
        settle(1500);
        QStringList stops;
        // The round ends at the first name seen before; the limit of 12 only keeps the loop
        // finite. Stops are told apart by object name, so a new control on this screen needs a
        // unique one.
        for (int tab = 0; tab < 12; ++tab) {
            // The key goes to the window and not to a chosen widget, so Qt's own focus handling
            // decides where Tab leads.
            QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            const QString name = focused->objectName();
            if (stops.contains(name))
                break;
            stops << name;
            const FocusRing* ring = FocusRing::of(m_screen);
            QVERIFY2(ring && ring->isShown() && ring->target() == focused, qPrintable(name));
            QVERIFY2(qobject_cast<QAbstractButton*>(focused), qPrintable(name));
        }
        // The same round, from wherever it started.
        const qsizetype first = stops.indexOf(QStringLiteral("googleButton"));
        QVERIFY(first >= 0);
        // Rotates the list so that it starts at the Google button, since the first Tab may land
        // anywhere. For example, stops of email, cancel, google, apple give first = 2; mid(2) is
        // google, apple and mid(0, 2) is email, cancel, which together make the expected order.
        QCOMPARE(stops.mid(first) + stops.mid(0, first),
            QStringList({ "googleButton", "appleButton", "emailButton", "cancelButton" }));
    }

    // A narrow window takes the smaller texts.
    void narrowWindow()
    {
        open(QSize(380, 800));
        settle();
        auto* heading = WidgetTest::find<StyledText>(m_screen, "authHeading");
        QCOMPARE(heading->style().fontSize, 19.0);
        // The text size must follow a resize of the open screen, not just the width at opening.
        // The two sizes place the switch somewhere above 380 and no higher than 420 pixels.
        m_navigator->resize(420, 800);
        QCOMPARE(heading->style().fontSize, 22.0);
    }

    // A wide window keeps the buttons and fields to a readable column in the middle, in either mode.
    void wideWindowKeepsAReadableColumn()
    {
        open(QSize(1600, 900));
        settle();
        // Gives a widget's rectangle in the screen's coordinates, so it can be compared with the
        // screen's width however deeply the widget is nested. A widget that is not found gives a
        // null rectangle, which fails the isValid() check.
        const auto column = [&](const char* name) {
            QWidget* widget = WidgetTest::find(m_screen, name);
            return widget ? QRect(widget->mapTo(m_screen, QPoint(0, 0)), widget->size()) : QRect();
        };
        const QRect google = column("googleButton");
        QVERIFY(google.isValid());
        QVERIFY(google.width() <= UnifiedAuthScreen::kColumnMaxWidth);
        // QRect::center() works in whole pixels and counts the right edge as left + width - 1. A
        // column 400 wide at x = 600 in a 1600 wide screen has its centre at (600 + 999) / 2 =
        // 799, not 800, hence the tolerance of 2.
        QVERIFY(std::abs(google.center().x() - m_screen->width() / 2) <= 2);
        m_screen->updateAuthMode(AuthMode::email);
        settle();
        QTRY_VERIFY(m_screen->authFlow());
        const QRect flow(m_screen->authFlow()->mapTo(m_screen, QPoint(0, 0)), m_screen->authFlow()->size());
        QVERIFY(flow.width() <= UnifiedAuthScreen::kColumnMaxWidth);
        QVERIFY(std::abs(flow.center().x() - m_screen->width() / 2) <= 2);
        // A narrow window keeps its full width.
        m_navigator->resize(420, 860);
        // The margins may take less than 60 pixels in total, so the flow has to be wider than 360
        // here.
        QVERIFY(m_screen->authFlow()->width() > 420 - 60);
    }

    // What a social sign-in leaves behind, by what the backend knows of the user.
    void socialHandOver()
    {
        QFETCH(Probe, probe);
        QFETCH(bool, intakeComplete);
        QFETCH(bool, locked);
        QFETCH(QString, userName);
        QFETCH(QString, firstName);
        QFETCH(QString, nameSource);
        QFETCH(bool, recordCreated);
        // The spaces around the family name are deliberate: the rows expect "Gia Moreno", so the
        // provider's names must be trimmed before they are joined and stored.
        const QString sub = socialUser(QStringLiteral("Gia"), QStringLiteral("  Moreno  "));
        intakeDone(intakeComplete);
        if (probe == Probe::newUser)
            m_backend->server().on("GET", "/getUserInfo", FakeResponse::reply(404, R"({"error":"User not found"})"));
        else if (probe == Probe::existing)
            profile(sub)["first_name"] = "Giovanna", profile(sub)["last_name"] = "";
        // The lock and the chosen name are stored before the screen opens, as if the user had set
        // them in an earlier session.
        if (locked) {
            Preferences::instance().setBool(QStringLiteral("name_locked_by_user"), true);
            Preferences::instance().saveName(QStringLiteral("Chosen Name"));
        }
        open();
        settle();
        WidgetTest::click(WidgetTest::find(m_screen, "googleButton"));
        QVERIFY(m_screen->isLoading());
        QVERIFY(WidgetTest::find(m_screen, "authLoadingOverlay")->isVisible());
        // Moves the virtual clock on until the screen has been destroyed, pausing while the local
        // server still owes an answer. The limit counts virtual time, so a slow machine does not
        // use it up.
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !m_screen; }, 10'000));
        QTRY_VERIFY(qobject_cast<PhoneVerificationScreen*>(current()));
        QCOMPARE(m_navigator->depth(), 1);

        QCOMPARE(auth().webUiProviders, QList<AuthProvider> { AuthProvider::google });
        QVERIFY(auth().signOutCount >= 1);
        QCOMPARE(stored("user_id"), std::optional<QString>(sub));
        QCOMPARE(stored("user_email"), std::optional<QString>(kSocialEmail));
        QCOMPARE(stored("user_name"), std::optional<QString>(userName));
        // A null QString in a row means that the key must be absent. An empty but non-null string
        // would instead require an empty value to be stored, so the rows use QString() and not "".
        QCOMPARE(stored("first_name"), firstName.isNull() ? std::nullopt : std::optional<QString>(firstName));
        QCOMPARE(stored("name_source"), nameSource.isNull() ? std::nullopt : std::optional<QString>(nameSource));
        QCOMPARE(storedFlag("terms_accepted"), std::optional<bool>(true));
        // A missing date becomes an empty string, which does not parse, so this one check covers
        // both an absent and a malformed value.
        QVERIFY(IsoDateTime::parse(stored("terms_accepted_date").value_or(QString())));
        QCOMPARE(m_backend->server().requestsTo("/createUserWithTimezone").size(), recordCreated ? 1 : 0);
        // Finished answers alone do not set the status: in the row for a new user with the intake
        // done the backend reports 18 of 18, yet the flag must stay unset or false because the
        // user is unknown.
        QCOMPARE(storedFlag("In_take_status").value_or(false), intakeComplete && probe != Probe::newUser);
        const QStringList names = TrackedEvents::names(m_f->events.take());
        QVERIFY(names.contains("social_auth_attempt"));
        QVERIFY(names.contains("social_auth_success"));
    }
    void socialHandOver_data()
    {
        QTest::addColumn<Probe>("probe");
        QTest::addColumn<bool>("intakeComplete");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("nameSource");
        QTest::addColumn<bool>("recordCreated");
        // The backend's first name with an empty last name must give exactly "Giovanna", with no
        // trailing space from the join. It also beats the provider's "Gia Moreno".
        QTest::newRow("existing, backend name wins") << Probe::existing << true << false << "Giovanna"
                                                     << "Giovanna"
                                                     << "google" << false;
        QTest::newRow("existing without a name: the provider's")
            << Probe::existingWithoutName << true << false << "Gia Moreno"
            << "Gia"
            << "google" << false;
        QTest::newRow("new, intake done: record made") << Probe::newUser << true << false << "Gia Moreno"
                                                       << "Gia"
                                                       << "google" << true;
        // The full name and its source are stored, but first_name is not, and no record is
        // requested. Compared with the row above, only the intake answer differs.
        QTest::newRow("new, intake not done: names only")
            << Probe::newUser << false << false << "Gia Moreno" << QString() << "google" << false;
        // The lock keeps the provider's and the probe's names out; an existing user's passed names
        // are stored after the intake check whatever the lock says.
        QTest::newRow("name locked, new user")
            << Probe::newUser << false << true << "Chosen Name" << QString() << QString() << false;
        QTest::newRow("name locked, existing user") << Probe::existing << true << true << "Giovanna"
                                                    << "Giovanna" << QString() << false;
    }

    // A new social user whose record cannot be made: two attempts 2 s apart, then the flag for a
    // later sync; the gate still runs.
    void userRecordRetry()
    {
        socialUser(QStringLiteral("Gia"), QStringLiteral("Moreno"));
        // A record is made only for an unknown user with a finished intake, so both this answer
        // and the 404 below are needed to reach the failing call at all.
        intakeDone(true);
        m_backend->server().on("GET", "/getUserInfo", FakeResponse::reply(404, "{}"));
        m_backend->server().on("PATCH", "/createUserWithTimezone", FakeResponse::reply(400, R"({"error":"no"})"));
        open();
        settle();
        WidgetTest::click(WidgetTest::find(m_screen, "googleButton"));
        // The limit is three times that of the plain hand-over, which leaves room for the pause
        // between the attempts and the steps that follow them.
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !m_screen; }, 30'000));
        QCOMPARE(m_backend->server().requestsTo("/createUserWithTimezone").size(), 2);
        QCOMPARE(storedFlag("needs_user_record_sync"), std::optional<bool>(true));
        QTRY_VERIFY(qobject_cast<PhoneVerificationScreen*>(current()));
    }

    // A page the user closes: the overlay goes, a snack bar says so, nothing is stored.
    void cancelledHostedSignIn()
    {
        auth().webUiError = AuthException(QString::fromLatin1(AuthException::kUserCancelled), "closed");
        open();
        settle();
        LogCapture log;
        WidgetTest::click(WidgetTest::find(m_screen, "appleButton"));
        // The screen stays open after a failed sign-in, so the end of loading marks the end here,
        // not the loss of the screen.
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !m_screen->isLoading(); }, 5000));
        QVERIFY(!WidgetTest::find(m_screen, "authLoadingOverlay")->isVisible());
        QCOMPARE(log.toasts(), QStringList { "Sign in failed. Please try again." });
        const auto errors = m_f->events.take(QStringLiteral("social_auth_error"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].properties.value("provider").toString(), QStringLiteral("apple"));
        QCOMPARE(stored("user_id"), std::nullopt);
        QCOMPARE(current(), m_screen.data());
    }

    // The hosted page signed in but the user's address is missing: an error toast, the client
    // signed out, the screen usable again.
    void failureAfterTheHostedPage()
    {
        socialUser(QStringLiteral("Gia"), QStringLiteral("Moreno"));
        // Has to follow socialUser(), which fills the attributes. The hosted page still succeeds;
        // the sign-in fails later, when the address is looked for.
        auth().attributes.removeIf([](const AuthUserAttribute& a) { return a.key == QLatin1String("email"); });
        open();
        settle();
        // Taken after the opening has settled, so that only the sign-outs of this sign-in are
        // counted.
        const int signOutsBefore = auth().signOutCount;
        WidgetTest::click(WidgetTest::find(m_screen, "googleButton"));
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !m_screen->isLoading(); }, 5000));
        // One sign-out before the hosted page, one after the failure.
        QTRY_COMPARE(auth().signOutCount, signOutsBefore + 2);
        const QList<ToastWidget*> toasts = OverlayLayer::of(m_navigator.get())->entries<ToastWidget>();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->message(), QStringLiteral("Sign in failed. Please try again."));
        QCOMPARE(toasts[0]->type(), ToastType::error);
        QCOMPARE(current(), m_screen.data());
        QVERIFY(!WidgetTest::find(m_screen, "authLoadingOverlay")->isVisible());
        // The event belongs to a failure of the hosted page itself, as in the cancelled sign-in,
        // which records one. A failure after that page shows the toast without it.
        QCOMPARE(m_f->events.take(QStringLiteral("social_auth_error")).size(), 0);
    }

    // A social sign-in of another user than the stored one starts from an unanswered intake.
    void anotherUserResetsTheIntakeStatus()
    {
        const QString sub = socialUser(QStringLiteral("Gia"), QStringLiteral("Moreno"));
        intakeDone(false);
        Preferences::instance().setString(QStringLiteral("user_id"), QStringLiteral("someone-before"));
        Preferences::instance().saveInTakeStatus(true);
        open();
        settle();
        WidgetTest::click(WidgetTest::find(m_screen, "googleButton"));
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !m_screen; }, 10'000));
        QCOMPARE(stored("user_id"), std::optional<QString>(sub));
        // The flag must be stored as false. A missing key would not pass, unlike in
        // socialHandOver(), where absent and false count the same.
        QCOMPARE(storedFlag("In_take_status"), std::optional<bool>(false));
    }

    // A second social sign-in while one runs (the keyboard gets past the overlay) is ignored.
    void oneSocialSignInAtATime()
    {
        socialUser(QStringLiteral("Gia"), QStringLiteral("Moreno"));
        open();
        settle();
        WidgetTest::click(WidgetTest::find(m_screen, "googleButton"));
        QVERIFY(m_screen->isLoading());
        // Called directly because a click would meet the loading overlay. The provider list below
        // then shows that Apple was never passed to the client.
        m_screen->handleSocialSignIn(AuthProvider::apple);
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !m_screen; }, 10'000));
        QCOMPARE(auth().webUiProviders, QList<AuthProvider> { AuthProvider::google });
    }

    // Opening with a live session: stored credentials go on through the hand-over; missing ones
    // are restored from the session (an address missing fails the restore and signs out).
    void sessionOnOpening()
    {
        QFETCH(bool, liveSession);
        QFETCH(bool, credentialsStored);
        QFETCH(bool, emailAttribute);
        QFETCH(bool, toGate);
        const QString sub = pool().addAccount(kSocialEmail, QStringLiteral("Secret123!"));
        const QString token = pool().signInIdToken(kSocialEmail);
        if (liveSession) {
            auth().signIn(token);
        } else {
            TaskTest::waitForTask(UserSession::instance().saveToken(token));
            UserSession::instance().saveUserId(sub);
        }
        // Replaces the whole attribute list after the sign-in, so the address is present only in
        // the rows that ask for it.
        auth().attributes = { { "sub", sub } };
        if (emailAttribute)
            auth().attributes << AuthUserAttribute { "email", kSocialEmail };
        if (liveSession && !credentialsStored) {
            // Needs the signIn() above, which provides the tokens that are overwritten here. The
            // new payload holds nothing but exp, so the user's sub and address cannot be read from
            // it and the attributes have to supply them.
            auth().session.userPoolTokens->idToken = FakeAuthClient::idTokenWithPayload(R"({"exp":4102444800})");
            // The backend refuses that token; the session's refresh brings one it takes (a token
            // refused again would end the session).
            auth().refreshedIdToken = token;
        }
        open();
        settle();
        if (toGate) {
            QTRY_VERIFY(qobject_cast<PhoneVerificationScreen*>(current()));
            QCOMPARE(storedFlag("terms_accepted"), std::optional<bool>(true));
        } else {
            // Only a failed restore signs out.
            (void)QTest::qWaitFor([&] { return auth().signOutCount > 0; }, liveSession ? 2000 : 300);
            // The row with a live session but no address must end in one sign-out. The row with
            // stored credentials and no session must leave the client alone, and both stay on the
            // sign-in screen.
            QCOMPARE(auth().signOutCount, liveSession ? 1 : 0);
            QCOMPARE(current(), m_screen.data());
            QCOMPARE(m_screen->authMode(), AuthMode::initial);
        }
        const auto logins = m_f->events.take(QStringLiteral("auth_auto_login"));
        QCOMPARE(logins.size(), toGate ? 1 : 0);
    }
    void sessionOnOpening_data()
    {
        QTest::addColumn<bool>("liveSession");
        QTest::addColumn<bool>("credentialsStored");
        QTest::addColumn<bool>("emailAttribute");
        QTest::addColumn<bool>("toGate");
        QTest::newRow("session check") << true << true << true << true;
        QTest::newRow("restore") << true << false << true << true;
        QTest::newRow("restore without e-mail") << true << false << false << false;
        QTest::newRow("stored, no session") << false << true << true << false;
    }

    // "Cancel" on the only route runs the gate, which without credentials leaves a new sign-in
    // screen alone; the legal links open the terms and the privacy page.
    void cancelAndLegalLinks()
    {
        open();
        settle();
        auto* terms = WidgetTest::find<QLabel>(m_screen, "legalLine");
        // Emitting the signal stands for a click on the link inside the label. The label stays
        // valid while the terms page is open, because that page is pushed on top and the sign-in
        // route remains below it.
        emit terms->linkActivated(QStringLiteral("terms"));
        QVERIFY(qobject_cast<TermsAndPrivacy*>(current()));
        QVERIFY(!static_cast<TermsAndPrivacy*>(current())->isFirstTime);
        m_navigator->pop();
        emit terms->linkActivated(QStringLiteral("privacy"));
        auto* launcher = PluginRegistry::instance().find<FakeUrlLauncher>();
        QCOMPARE(launcher->launched, QList<QUrl> { TermsAndPrivacy::privacyPolicyUrl() });

        WidgetTest::click(WidgetTest::find(m_screen, "cancelButton"));
        // The old screen has to be gone first: its replacement is of the same type, so the cast
        // below would also succeed on the old one. A depth of 1 then shows that it was replaced
        // and not stacked.
        QTRY_VERIFY(!m_screen);
        QVERIFY(qobject_cast<UnifiedAuthScreen*>(current()));
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_f->events.take(QStringLiteral("auth_cancelled")).size(), 1);
    }

    // The developer login stores the development session and leaves; no backend call.
    void developerLogin()
    {
        if (!EnvConfig::isDevelopment())
            QSKIP("development builds only");
        open();
        settle();
        auto* logo = WidgetTest::find<TalvioLogoWidget>(m_screen, "authLogo");
        QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
        WidgetTest::click(logo);
        QTRY_VERIFY(dynamic_cast<ChatHomeWrapper*>(current()));
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()),
            std::optional<QString>(EnvConfig::developmentMockToken()));
        QCOMPARE(stored("user_name"), std::optional<QString>("Dev User"));
        // The token, the name and the route must come from the app alone; a single request to the
        // backend would fail the test.
        QCOMPARE(m_backend->server().requestCount(), 0);
    }

    // Google through the real client and the fake backend's hosted page: a user the backend does
    // not know, without intake answers, reaches phone verification under the provider's name.
    void googleThroughTheHostedPage()
    {
        // The client has to be exchanged before the screen opens, since opening already looks for
        // a session.
        useTheUserPoolClient();
        PluginRegistry::instance().find<FakeUrlLauncher>()->browses = true;
        open();
        settle();
        WidgetTest::click(WidgetTest::find(m_screen, "googleButton"));
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !m_screen; }, 10'000));
        QTRY_VERIFY(qobject_cast<PhoneVerificationScreen*>(current()));
        // No account is added in this test, so this address and the name below can only come from
        // the backend's hosted page.
        QCOMPARE(stored("user_email"), std::optional<QString>("demo.google@talvio.app"));
        QCOMPARE(stored("user_name"), std::optional<QString>("Gia Moreno"));
        QCOMPARE(stored("name_source"), std::optional<QString>("google"));
        QCOMPARE(storedFlag("terms_accepted"), std::optional<bool>(true));
        QCOMPARE(m_f->events.take(QStringLiteral("social_auth_success")).size(), 1);
    }

    // The main road: splash, sign-in, the e-mail flow with the demo account, the gate, phone
    // verification with a test number, the shell.
    void mainRoad()
    {
        useTheUserPoolClient();

        // Built by hand and not through open(), because the first route has to be the splash
        // screen, which then leads to the sign-in screen by itself.
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(420, 860);
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        m_navigator->push(new EnhancedSplashScreen, RouteSettings { QStringLiteral("/"), {} });
        m_navigator->show();
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return qobject_cast<UnifiedAuthScreen*>(current()); }, 10'000));
        m_screen = static_cast<UnifiedAuthScreen*>(current());
        settle();

        WidgetTest::click(WidgetTest::find(m_screen, "emailButton"));
        settle();
        // The same flow object is used for both steps: it takes the address in e-mail mode and the
        // password after the change, so it must survive the switch between those two modes.
        UnifiedAuthFlow* flow = m_screen->authFlow();
        QVERIFY(flow);
        flow->emailController()->setText(QString::fromLatin1(CognitoArea::kDemoEmail));
        WidgetTest::click(WidgetTest::find(flow, "primaryButton"));
        // Waits in real time with the event loop running, since the real client talks to the
        // server over the network. The settle() after it then runs the fade that brings in
        // password mode.
        QVERIFY(QTest::qWaitFor([&] { return !flow->isLoading(); }, kUnifiedAuthScreenNetworkMs));
        settle();
        QCOMPARE(m_screen->authMode(), AuthMode::password);
        flow->passwordController()->setText(QString::fromLatin1(CognitoArea::kDemoPassword));
        WidgetTest::click(WidgetTest::find(flow, "primaryButton"));

        QVERIFY(QTest::qWaitFor(
            [&] { return qobject_cast<PhoneVerificationScreen*>(current()); }, kUnifiedAuthScreenNetworkMs));
        QCOMPARE(m_navigator->depth(), 1);
        auto* phone = static_cast<PhoneVerificationScreen*>(current());
        QTest::keyClicks(phone->phoneInput()->field(), "5555550199");
        WidgetTest::click(WidgetTest::find(phone, "phoneMainButton"));
        QVERIFY(
            QTest::qWaitFor([&] { return dynamic_cast<ChatHomeWrapper*>(current()); }, kUnifiedAuthScreenNetworkMs));
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(storedFlag("terms_accepted"), std::optional<bool>(true));
        // The ten digits typed above are stored with +1 in front, so the input's country code must
        // have been added before saving.
        QCOMPARE(stored("verified_phone_number"), std::optional<QString>("+15555550199"));
    }
};

#include "tests/support/test_registration.h"
// Supplies the program's entry point for this test class. The .moc file is included after it
// because a class with Q_OBJECT that is defined in a .cpp file needs its generated code in the
// same translation unit.
TALVIO_TEST_MAIN(TestUnifiedAuthScreen)
#include "tst_unified_auth_screen.moc"
