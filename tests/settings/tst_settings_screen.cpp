/*
 * Drives the settings screen as a user would, inside a root navigator, and checks what it shows,
 * tracks and opens. Each test builds its own ApiTestFixture, whose event log, server and clock
 * stand in for the outside world, and most then push the screen with OpenSettings. Those that
 * click a row empty the event log just before the click, so that what is taken afterwards belongs
 * to that click. Animation and snack bar times are reached by advancing the fixture's clock. The
 * background test paints its own expected image and compares pixels.
 */
#include "app/config/build_environment.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/session/user_session.h"
#include "app/features/settings/settings_screen.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

namespace {

// The settings list pushed over the root's home, on screen.
struct OpenSettings {
    RootNavigator root;
    // Not deleted by this struct once pushed, whereas the test that makes a screen without pushing
    // it deletes that one itself.
    SettingsScreen* screen = new SettingsScreen;

    OpenSettings()
    {
        root.navigator.show();
        root.navigator.push(screen);
    }
    QAbstractButton* row(const QString& settingItem) const
    {
        // Gives null while the row does not exist, so callers poll for it or check it before use.
        // The search starts at the settings screen and not at the navigator.
        return WidgetTest::find<QAbstractButton>(screen, settingItem);
    }
    QStringList snackBars() const
    {
        QStringList texts;
        // Searches everything under the navigator, so a bar is found whether or not it is a child
        // of the settings screen.
        for (CSnackBarView* bar : root.navigator.findChildren<CSnackBarView*>())
            texts << bar->message();
        return texts;
    }
};

void signInForSettings()
{
    // Waits for the token to be saved, so the session is complete before a caller builds the
    // screen.
    UserSession::instance().saveUserId(QStringLiteral("user-settings-1"));
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row, so
// each row gets a new fixture and screen.
class TestSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    // Every row tracks where it leads, then pushes that page over the list.
    void rowsTrackThenOpenTheirPage_data()
    {
        // The destination is a C++ class name, compared with what the opened page's meta-object
        // reports. Renaming a page class means changing its row here and the tracked destination
        // too.
        QTest::addColumn<QString>("settingItem");
        QTest::addColumn<QString>("destination");
        QTest::newRow("response pace") << "response_pace"
                                       << "ResponsePaceSettingsScreen";
        QTest::newRow("credits wallet") << "credits_wallet"
                                        << "CreditsWalletScreen";
        QTest::newRow("personal data") << "personal_data"
                                       << "PersonalDataScreen";
        QTest::newRow("language") << "language_preferences"
                                  << "ModernLanguagePickerScreen";
        QTest::newRow("notifications") << "notifications"
                                       << "NotificationSettingsScreen";
        QTest::newRow("developer options") << "developer_options"
                                           << "DeveloperOptionsScreen";
    }
    void rowsTrackThenOpenTheirPage()
    {
        QFETCH(QString, settingItem);
        QFETCH(QString, destination);
        // QSKIP leaves the function for this data row only; the other rows still run.
        if (settingItem == QLatin1String("developer_options") && !BuildEnvironment::isTestFlight())
            QSKIP("a release build has no developer options");
        // Declared before the screen, so it is destroyed after it: the clock, server and event log
        // outlive the widgets that use them.
        ApiTestFixture f;
        signInForSettings();
        OpenSettings open;
        // The developer row is not there on the first frame, so the row is waited for instead of
        // being looked up once.
        QVERIFY(WidgetTest::waitFor([&] { return open.row(settingItem) != nullptr; }));
        f.events.take();
        QWidget* list = open.root.navigator.currentScreen();
        WidgetTest::click(open.row(settingItem));
        const auto events = f.events.take(QStringLiteral("settings_navigation"));
        QCOMPARE(events.size(), 1);
        // The whole map is compared, so a missing, changed or additional property fails the test.
        QCOMPARE(events.first().properties,
            (QVariantMap { { "setting_item", settingItem }, { "destination_screen", destination },
                { "source", "settings_screen" } }));
        // Read straight after the click without waiting, so the push has to happen within the
        // click's own handling.
        QWidget* top = open.root.navigator.currentScreen();
        QVERIFY(top != list);
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), destination);
        // Three levels: the root's home, the settings list and the page just opened.
        QCOMPARE(open.root.navigator.depth(), 3);
    }

    // The cards stand in their order; the Developer card is absent on the first frame and comes
    // with the build check's answer (development builds only).
    void developerCardComesAfterTheFirstFrame()
    {
        ApiTestFixture f;
        auto* screen = new SettingsScreen;
        QVERIFY(!screen->showsDeveloperSection());
        QVERIFY(!WidgetTest::find(screen, "developer_options"));
        OpenSettings open;
        // In a development build the section has to appear within the limit. In a release build
        // the wait must run out with the section still absent, so there the test takes the full
        // limit.
        QVERIFY(WidgetTest::waitFor([&] { return open.screen->showsDeveloperSection(); }, 1000)
            == BuildEnvironment::isTestFlight());
        QCOMPARE(WidgetTest::find(open.screen, "developer_options") != nullptr, BuildEnvironment::isTestFlight());
        QStringList cards;
        for (const char* card : { "AI & Experience", "Account", "Preferences", "Developer" }) {
            // Each card found is stored as title@y, for example "Account@240", and section 1 after
            // the '@' gives back 240 below. A missing card is left out here and shows up in the
            // count.
            if (QWidget* widget = WidgetTest::find(open.screen, QString::fromLatin1(card)))
                cards << QString::fromLatin1(card) + QLatin1Char('@') + QString::number(widget->y());
        }
        QCOMPARE(cards.size(), BuildEnvironment::isTestFlight() ? 4 : 3);
        // Starts below zero so that a first card at y 0 still passes the strict comparison.
        int lastY = -1;
        for (const QString& card : cards) {
            const int y = card.section(QLatin1Char('@'), 1).toInt();
            QVERIFY2(y > lastY, qPrintable(card));
            lastY = y;
        }
        // Only the first row of a card goes without the line above it.
        const QStringList accountRows { "credits_wallet", "manage_subscription", "personal_data" };
        // Confirms that the rows exist before two of them are dereferenced for their positions.
        for (const QString& item : accountRows)
            QVERIFY(open.row(item));
        QVERIFY(open.row("credits_wallet")->y() < open.row("manage_subscription")->y());
        delete screen;
    }

    // The list fades in and rises from 12 % of its height below its place over 400 ms, once
    // the first frame is up.
    void entryFadesAndSlidesIn()
    {
        ApiTestFixture f;
        OpenSettings open;
        QCOMPARE(open.screen->entryController()->value(), 0.0);
        auto* list = WidgetTest::find<QScrollArea>(open.screen, "settingsList");
        // The cast gives null for a missing effect or one of another kind, which the next check
        // catches before the opacity is read.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(list->graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.0);
        QVERIFY(WidgetTest::waitFor([&] { return open.screen->entryController()->isAnimating(); }, 1000));
        // Taken before the clock moves, as the reference for the halfway check.
        const int start = open.screen->entryOffset();
        QVERIFY2(start > 0, qPrintable(QString::number(start)));
        // Half of the 400 ms. A linear fade would stand at exactly 0.5 here and fail the strict
        // comparison below, so the curve must already be past its middle.
        f.clock.advance(200);
        QVERIFY(open.screen->entryOffset() < start);
        QVERIFY(fade->opacity() > 0.5 && fade->opacity() < 1.0);
        f.clock.advance(200);
        QCOMPARE(open.screen->entryOffset(), 0);
        QCOMPARE(fade->opacity(), 1.0);
        QCOMPARE(list->y(), 0);
    }

    // "Manage Subscription" ("Manage in Play Store") tracks its event, then opens the Play Store's
    // subscription page in the browser, whatever the platform; when nothing can open it, a snack
    // bar says so for 4 s. The event is tracked either way.
    void manageSubscriptionOpensThePlayStorePage_data()
    {
        QTest::addColumn<bool>("browserOpens");
        QTest::newRow("opened") << true;
        QTest::newRow("nothing can open it") << false;
    }
    void manageSubscriptionOpensThePlayStorePage()
    {
        QFETCH(bool, browserOpens);
        ApiTestFixture f;
        signInForSettings();
        FakeUrlLauncher* browser = FakeUrlLauncher::install();
        // Decides what the launcher answers, so it has to be set before the click.
        browser->opens = browserOpens;
        OpenSettings open;
        auto* row = open.row("manage_subscription");
        QVERIFY(row);
        QVERIFY(WidgetTest::findByText(row, QStringLiteral("Manage in Play Store")));
        f.events.take();
        WidgetTest::click(row);
        const auto events = f.events.take(QStringLiteral("settings_navigation"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().properties,
            (QVariantMap { { "setting_item", "manage_subscription" },
                { "destination_screen", "PlatformSubscriptionManagement" }, { "source", "settings_screen" } }));
        // Counts from the start of the test, so signing in and opening the list must not have
        // called the server either.
        QCOMPARE(f.server.requestCount(), 0);
        if (browserOpens) {
            QCOMPARE(browser->launched, QList<QUrl> { QUrl("https://play.google.com/store/account/subscriptions") });
            QVERIFY(open.snackBars().isEmpty());
        } else {
            // The fake keeps only launches that succeeded, so a refused one leaves the list empty.
            QVERIFY(browser->launched.isEmpty());
            QVERIFY(WidgetTest::waitFor([&] { return !open.snackBars().isEmpty(); }));
            QCOMPARE(open.snackBars(), QStringList { "Unable to open subscription management" });
            // It stays 4 s.
            f.clock.advance(3'900);
            QCOMPARE(open.snackBars().size(), 1);
            // 3,900 ms is just short of the 4 s; another 1,000 makes 4,900, which leaves 900 ms
            // for the bar to go away.
            f.clock.advance(1'000);
            QVERIFY(WidgetTest::waitFor([&] { return open.snackBars().isEmpty(); }));
        }
        QCOMPARE(open.root.navigator.currentScreen(), open.screen);
    }

    // Behind the list: the page colour, the glow and, at night, the dark theme's readability
    // scrim over the glow (clear by day).
    void theGlowLiesUnderTheReadabilityScrim_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::newRow("night") << QTime(22, 0);
        QTest::newRow("day") << QTime(12, 0);
    }
    void theGlowLiesUnderTheReadabilityScrim()
    {
        QFETCH(QTime, time);
        ApiTestFixture f;
        // Set before the screen is built, so the screen and the theme colours read for the
        // expected image belong to the same hour.
        f.clock.setNow(QDateTime(QDate(2026, 1, 15), time));
        SettingsScreen screen;
        const QSize size(420, 1400);
        screen.resize(size);
        // grab() renders the widget without showing it, so no navigator is needed here.
        const QImage shot = screen.grab().toImage();
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        {
            // The inner scope ends the painter before the pixels are read. The order matters: the
            // page colour covers everything, the glow goes over it and the scrim over both; a
            // clear scrim changes nothing.
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), TalvioTheme::scaffoldBg());
            RadialGlow::paint(painter, QSizeF(size));
            painter.fillRect(expected.rect(), TalvioTheme::readabilityScrim());
        }
        // Low on the page, below the cards, where the background alone shows.
        for (const QPoint at : { QPoint(10, 1390), QPoint(410, 1390) }) {
            // One point 10 pixels in from each side of the 420 wide page and 10 above its bottom.
            // Each channel may differ by 1 for rounding in the blending: 30 against 31 passes, 30
            // against 32 fails.
            const QColor shown = shot.pixelColor(at);
            const QColor wanted = expected.pixelColor(at);
            QVERIFY2(std::abs(shown.red() - wanted.red()) <= 1 && std::abs(shown.green() - wanted.green()) <= 1
                    && std::abs(shown.blue() - wanted.blue()) <= 1,
                qPrintable(shown.name() + " for " + wanted.name()));
        }
    }
};

#include "tests/support/test_registration.h"
// The class has Q_OBJECT in a .cpp file, so its moc output is included here, after the class it
// refers to.
TALVIO_TEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
