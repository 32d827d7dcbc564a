/*
 * Opens the terms screen on a real Navigator, clicks its arrow, button and links, and checks the
 * stored acceptance, the analytics events and the launched addresses. open() lays the screen over
 * a plain route, so a depth of 2 means it is still open and 1 means it has closed. Expected times
 * come from IsoDateTime::now() after the click, which works only while the fixture's clock stands
 * still until a test advances it. Tests that check acceptance events first take the ones recorded
 * while opening.
 */
#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

class TestTermsAndPrivacy : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<Navigator> m_navigator;
    // Points to the fake that init() installs anew for each test; legalLinks() switches its
    // behaviour through this pointer.
    FakeUrlLauncher* m_launcher = nullptr;

    // The terms over another route, as the sign-in screen and the settings push them.
    TermsAndPrivacy* open(std::function<void()> onAccept, bool isFirstTime)
    {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(400, 800);
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        m_navigator->push(new QWidget);
        // onAccept may be empty: accepting then closes the screen instead of calling back.
        auto* terms = new TermsAndPrivacy(std::move(onAccept), isFirstTime);
        m_navigator->push(terms);
        m_navigator->show();
        return terms;
    }

    // Gives nullopt as long as nothing has been accepted, which is how the back arrow test shows
    // that leaving stores nothing.
    std::optional<QString> acceptedDate() { return Preferences::instance().getString("terms_accepted_date"); }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_launcher = FakeUrlLauncher::install();
    }
    void cleanup()
    {
        // The navigator and its screens go before the fixture they were opened against.
        m_navigator.reset();
        m_f.reset();
    }

    void showsTheRulesInOrder()
    {
        TermsAndPrivacy* terms = open({}, false);
        const QStringList expected = { "Respectful Conversations", "Stay Connected Safely", "How We Keep You Safe",
            "Not for Crisis", "Age Requirement", "No Recording", "Your Data", "EULA & Terms" };
        QStringList shown;
        // The titles come in widget tree order, so this checks the order in which the cards stand
        // under their parent, not their position on screen.
        for (const StyledText* title : terms->findChildren<StyledText*>(QStringLiteral("cardTitle")))
            shown << title->text();
        QCOMPARE(shown, expected);
        // Index 2 is the third card, "How We Keep You Safe". The address comes from the
        // configuration, so changing it there does not break the test.
        QVERIFY(terms->cards().at(2).text.endsWith(" appeal at " + EnvConfig::supportEmail() + "."));
        QVERIFY(WidgetTest::findByText(terms, QStringLiteral("Before You Start")));
        QVERIFY(WidgetTest::findByText(terms, QStringLiteral("A few important things to know")));
    }

    // The back arrow only outside the first-time mode; the screen view always names the splash as
    // its source.
    void backArrowAndScreenView()
    {
        QFETCH(bool, isFirstTime);
        TermsAndPrivacy* terms = open({}, isFirstTime);
        auto* back = WidgetTest::find(terms, QStringLiteral("termsBack"));
        // The lookup gives null when the arrow is missing, so one comparison covers both rows:
        // present for false, absent for true.
        QCOMPARE(back != nullptr, !isFirstTime);
        const auto views = m_f->events.take(QStringLiteral("screen_view"));
        QCOMPARE(views.size(), 1);
        QCOMPARE(views[0].properties.value("screen_name").toString(), QStringLiteral("terms_of_service"));
        QCOMPARE(views[0].properties.value("is_first_time").toBool(), isFirstTime);
        QCOMPARE(views[0].properties.value("source").toString(), QStringLiteral("splash_screen"));
        // Only the row with an arrow gets here; going back closes the screen and must not count as
        // acceptance.
        if (back) {
            WidgetTest::click(back);
            QCOMPARE(m_navigator->depth(), 1);
            QCOMPARE(acceptedDate(), std::nullopt);
        }
    }
    void backArrowAndScreenView_data()
    {
        QTest::addColumn<bool>("isFirstTime");
        QTest::newRow("from a link") << false;
        QTest::newRow("first time") << true;
    }

    // Accepting stores the acceptance with its time and the seconds spent, rounded down; then
    // onAccept decides, or the screen closes.
    void acceptingStoresAndContinues()
    {
        QFETCH(bool, withOnAccept);
        int accepted = 0;
        // The nullptr branch becomes an empty std::function, so that row tests closing. The flag
        // is also passed as isFirstTime, so the callback row runs in first-time mode.
        TermsAndPrivacy* terms
            = open(withOnAccept ? std::function<void()>([&] { ++accepted; }) : nullptr, withOnAccept);
        m_f->events.take();
        // 90,700 ms is 90.7 seconds, which must be reported as 90; rounding to the nearest second
        // would give 91.
        m_f->clock.advance(90'700);
        WidgetTest::click(WidgetTest::find(terms, QStringLiteral("termsAccept")));

        const auto events = m_f->events.take(QStringLiteral("terms_accepted"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].properties.value("session_duration_seconds").toLongLong(), 90);
        const QString now = IsoDateTime::now().toString();
        QCOMPARE(events[0].properties.value("timestamp").toString(), now);
        QCOMPARE(Preferences::instance().getBool("terms_accepted"), std::optional<bool>(true));
        QCOMPARE(acceptedDate(), std::optional<QString>(now));
        QCOMPARE(accepted, withOnAccept ? 1 : 0);
        // With a callback the screen leaves navigation to it, and this one only counts, so both
        // routes remain. Without one the screen pops itself.
        QCOMPARE(m_navigator->depth(), withOnAccept ? 2 : 1);

        // A later acceptance replaces the date.
        if (withOnAccept) {
            // Without this step the second acceptance would carry the same time and the inequality
            // below would fail.
            m_f->clock.advance(60'000);
            // Possible only in this row, since the screen is still open; in the other one it has
            // already closed.
            terms->accept();
            QCOMPARE(acceptedDate(), std::optional<QString>(IsoDateTime::now().toString()));
            QVERIFY(*acceptedDate() != now);
        }
    }
    void acceptingStoresAndContinues_data()
    {
        QTest::addColumn<bool>("withOnAccept");
        QTest::newRow("closes") << false;
        QTest::newRow("onAccept") << true;
    }

    // Opened again by someone who has accepted (from the settings, say), the screen is the same
    // "Before You Start" asking for the acceptance, and accepting again stores the new date.
    void acceptingAgainOverwritesTheDate()
    {
        Preferences::instance().saveTermsAccepted();
        // A fixed date that differs from the fixture's clock, so an acceptance that kept the old
        // value would be noticed.
        Preferences::instance().setTermsAcceptedDate(QStringLiteral("2026-01-02T03:04:05.000000+00:00"));
        TermsAndPrivacy* terms = open({}, false);
        QVERIFY(WidgetTest::findByText(terms, QStringLiteral("Before You Start")));
        QVERIFY(WidgetTest::findByText(terms, QStringLiteral("A few important things to know")));
        QVERIFY(WidgetTest::find(terms, QStringLiteral("termsBack")));
        auto* agree = qobject_cast<FilledButton*>(WidgetTest::find(terms, QStringLiteral("termsAccept")));
        QVERIFY(agree);
        // The label still asks for agreement although an acceptance is already stored.
        QCOMPARE(agree->text(), QStringLiteral("I Agree to Terms & Continue"));
        m_f->events.take();
        m_f->clock.advance(5'000);
        WidgetTest::click(agree);
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_f->events.take(QStringLiteral("terms_accepted")).size(), 1);
        QCOMPARE(acceptedDate(), std::optional<QString>(IsoDateTime::now().toString()));
        QVERIFY(*acceptedDate() != QStringLiteral("2026-01-02T03:04:05.000000+00:00"));
    }

    // Each link opens its page in the browser; a page that cannot be opened only logs.
    void legalLinks()
    {
        TermsAndPrivacy* terms = open({}, true);
        const QList<QWidget*> links = terms->findChildren<QWidget*>(QStringLiteral("termsLink"));
        QCOMPARE(links.size(), 3);
        for (QWidget* link : links)
            WidgetTest::click(link);
        const QString site = EnvConfig::websiteUrl();
        // The list also fixes the order of the links: terms, EULA, privacy policy. The clicks by
        // index below depend on it.
        QCOMPARE(m_launcher->launched,
            (QList<QUrl> {
                QUrl(site + "/terms-of-service/"), QUrl(site + "/eula/"), QUrl(site + "/privacy-policy/") }));

        // Started after the three successful clicks, so the lines counted below come from the two
        // failing ones.
        LogCapture log;
        m_launcher->opens = false;
        WidgetTest::click(links[1]);
        // opens stays false here, yet only the EULA link may log "Could not launch": a launcher
        // that raises has to take the other path and log an error instead.
        m_launcher->raises = true;
        WidgetTest::click(links[2]);
        QCOMPARE(log.linesStartingWith("Could not launch "), QStringList { "Could not launch " + site + "/eula/" });
        QCOMPARE(log.linesStartingWith("Error launching URL: ").size(), 1);
        // Neither failure closes the terms, so the user can still accept them.
        QCOMPARE(m_navigator->depth(), 2);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestTermsAndPrivacy)
#include "tst_terms_and_privacy.moc"
