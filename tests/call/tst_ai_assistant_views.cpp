/*
 * Builds the coach's card and switch straight from chosen inputs and compares what they report
 * (label, text, pill, face, logo) with tables of expected values. Later tests go further out: a
 * click on the upgrade button has to change the navigator's screen, and a whole page has to start
 * and stop the shared coach against a fake server. The feature flag and the coach service live
 * outside a single test, so the flag is put back by a scope guard, and the last test waits until
 * the coach has stopped.
 */
#include "app/config/feature_flags.h"
#include "app/core/session/user_session.h"
#include "app/features/call/coach/ai_assistant_button.h"
#include "app/features/call/coach/ai_assistant_overlay.h"
#include "app/features/call/coach/coach_by_hand.h"
#include "app/features/call/coach/coach_style.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/coins/subscription_paywall_screen.h"
#include "app/widgets/talvio_logo_widget.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QTest>
#include <QUrl>

// The icon is a column of the kinds table, and QTest carries each cell through the meta-type
// system. The declaration has to stand at global scope, ahead of the first use of the type as a
// column.
Q_DECLARE_METATYPE(CoachIcon)

namespace {

// The flag that shows the paid plans, on for one scope.
struct CoachPaidPlansShown {
    // The override is static state of FeatureFlags and would outlast the test. A failing QCOMPARE
    // or QVERIFY returns early from the test function, and the destructor still runs then.
    explicit CoachPaidPlansShown(bool on) { FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), on); }
    // Takes the override off instead of putting an earlier one back, so two of these must not be
    // nested for the same flag.
    ~CoachPaidPlansShown() { FeatureFlags::removeOverride(QStringLiteral("monetization_full_ui")); }
};

} // namespace

// The coach's card, its upgrade card and its switch.
class TestAIAssistantViews : public QObject {
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<std::optional<QString>>("type"); // none: no tip yet
        QTest::addColumn<QString>("label");
        QTest::addColumn<CoachIcon>("icon");
        QTest::newRow("icebreaker") << std::optional<QString>("icebreaker") << "ICEBREAKER" << CoachIcon::auto_awesome;
        QTest::newRow("suggestion") << std::optional<QString>("suggestion") << "SUGGESTION"
                                    << CoachIcon::lightbulb_outline;
        QTest::newRow("emotional") << std::optional<QString>("emotional") << "CONNECTION" << CoachIcon::favorite;
        QTest::newRow("tip") << std::optional<QString>("tip") << "TIP" << CoachIcon::chat_bubble_outline;
        // The kind is matched with its case: "Icebreaker" is not "icebreaker" and falls back to
        // the label and icon of a plain tip.
        QTest::newRow("unknown kind") << std::optional<QString>("Icebreaker") << "TIP"
                                      << CoachIcon::chat_bubble_outline;
        QTest::newRow("no tip yet") << std::optional<QString>() << "TIP" << CoachIcon::chat_bubble_outline;
    }
    void kinds()
    {
        QFETCH(std::optional<QString>, type);
        std::optional<CoachTip> tip;
        // Without a type the card gets no tip at all, so it has to show the listening text, as
        // isListening is true in each row.
        if (type)
            tip = CoachTip { *type, QStringLiteral("Ask about the trip.") };
        AIAssistantOverlay card({ .tip = tip, .tipsRemaining = 3, .isListening = true });
        QTEST(card.shownLabel(), "label");
        // The icon is asked of the static kindOf, not of the card. For the row without a tip the
        // question is put as "tip", so that row tests the card's own fallback by its label only.
        QTEST(AIAssistantOverlay::kindOf(type.value_or(QStringLiteral("tip"))).icon, "icon");
        QCOMPARE(card.shownText(),
            type ? QStringLiteral("Ask about the trip.") : QString::fromUtf8(AIAssistantOverlay::kListeningText));
    }

    void textBeforeTheFirstTip()
    {
        AIAssistantOverlay card({ .tipsRemaining = 4, .isListening = false });
        QCOMPARE(card.shownText(), QString::fromUtf8(AIAssistantOverlay::kIdleText));
        // The inputs are replaced as a whole, so the count is given again: a field left out would
        // go back to its default.
        card.setInputs({ .tipsRemaining = 4, .isListening = true });
        QCOMPARE(card.shownText(), QString::fromUtf8(AIAssistantOverlay::kListeningText));
    }

    // The pill: grey above 1, orange at 1 and 0, none for pro users or an unknown count.
    void pill_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("isPro");
        QTest::addColumn<QString>("text"); // empty: no pill
        QTest::addColumn<bool>("orange");
        QTest::newRow("4 left") << 4 << false << "4 left" << false;
        QTest::newRow("2 left") << 2 << false << "2 left" << false;
        QTest::newRow("1 left") << 1 << false << "1 left" << true;
        QTest::newRow("0 left") << 0 << false << "0 left" << true;
        QTest::newRow("pro") << -1 << true << QString() << false;
        // Being pro is enough to hide the pill: the known count of 2 would otherwise read "2
        // left".
        QTest::newRow("pro with a count") << 2 << true << QString() << false;
    }
    void pill()
    {
        QFETCH(int, remaining);
        QFETCH(bool, isPro);
        QFETCH(QString, text);
        QFETCH(bool, orange);
        AIAssistantOverlay card({ .tip = CoachTip { "tip", "Hi" }, .tipsRemaining = remaining, .isPro = isPro });
        // An absent pill is compared as the empty string, which is how the table writes "no pill".
        QCOMPARE(card.pillText().value_or(QString()), text);
        if (!text.isEmpty())
            QCOMPARE(card.pillColour(), orange ? CoachStyle::standard().pillLow : CoachStyle::standard().pillPlenty);
    }

    // Out of tips: the upgrade card only while the paid plans are shown, else nothing at all; a
    // pro user keeps the card.
    void upgradeFace_data()
    {
        QTest::addColumn<bool>("paidPlans");
        QTest::addColumn<bool>("isPro");
        QTest::addColumn<int>("face");
        QTest::newRow("paid plans shown") << true << false << int(AIAssistantOverlay::Face::upgrade);
        QTest::newRow("paid plans hidden") << false << false << int(AIAssistantOverlay::Face::nothing);
        QTest::newRow("pro") << true << true << int(AIAssistantOverlay::Face::card);
    }
    void upgradeFace()
    {
        QFETCH(bool, paidPlans);
        QFETCH(bool, isPro);
        // Stands before the card, so the flag is set when the card is built and is removed only
        // after the card has gone.
        CoachPaidPlansShown flag(paidPlans);
        AIAssistantOverlay card({ .tipsRemaining = 0, .showUpgradePrompt = true, .isPro = isPro });
        card.resize(320, 200);
        QTEST(int(card.face()), "face");
        // The card must take no height in a layout, and the count of 0 must not bring up the "0
        // left" pill that a plain card shows.
        if (card.face() == AIAssistantOverlay::Face::nothing) {
            QCOMPARE(card.heightForWidth(320), 0);
            QVERIFY(!card.pillText());
        }
        if (card.face() == AIAssistantOverlay::Face::upgrade) {
            QCOMPARE(card.shownLabel(), QString::fromUtf8(AIAssistantOverlay::kUpgradeTitle));
            QCOMPARE(card.shownText(), QString::fromUtf8(AIAssistantOverlay::kUpgradeText));
            QVERIFY(card.heightForWidth(320) > card.upgradeButtonRect().bottom());
        }
    }

    // "Upgrade to Pro" opens the subscription page over the room.
    void upgradeOpensThePaywall()
    {
        ApiTestFixture f;
        f.pointAtClosedPort();
        CoachPaidPlansShown flag(true);
        RootNavigator root;
        auto* room = new QWidget;
        auto* card = new AIAssistantOverlay({ .tipsRemaining = 0, .showUpgradePrompt = true }, room);
        // No layout sizes the card here. It gets the height it asks for at this width, so that the
        // button's rectangle, read below in the card's own coordinates, lies inside it.
        card->resize(320, card->heightForWidth(320));
        root.navigator.push(room);
        root.navigator.show();
        // Waits for the room to be current before the click, so that the next change of screen
        // comes from the button.
        QTRY_COMPARE(root.navigator.currentScreen(), room);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->upgradeButtonRect().center().toPoint());
        QTRY_VERIFY(qobject_cast<SubscriptionPaywallScreen*>(root.navigator.currentScreen()));
    }

    // The switch: a turning logo on magenta while on, a still one while off; a tap reaches onTap.
    void switchStates()
    {
        int taps = 0;
        AIAssistantButton button(false, [&] { ++taps; });
        QCOMPARE(button.size(), QSize(64, 64));
        QVERIFY(!button.logo()->animate());
        QCOMPARE(button.logo()->currentPainter().accentColor(), CoachStyle::standard().switchLogoAccentIdle);
        button.setActive(true);
        QVERIFY(button.logo()->animate());
        QCOMPARE(button.logo()->currentPainter().accentColor(), CoachStyle::standard().switchLogoAccentActive);
        button.show();
        // The click is aimed at the logo, not at the button itself: it has to come through to
        // onTap from there, and only once.
        QTest::mouseClick(button.logo(), Qt::LeftButton, {}, button.logo()->rect().center());
        QCOMPARE(taps, 1);
    }

    // The development page drives the app's coach as a room would: the switch starts it, the
    // card says it listens, and closing the page stops it.
    void developmentPageDrivesTheCoach()
    {
        ApiTestFixture f;
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3 * 24 * 3600)));
        // One tip used on a free account has to show as 3 left further down, which makes a daily
        // allowance of 4. The answers are registered before the page opens, because the page asks
        // for the usage without a click.
        f.server.on("GET", "/coach/usage", FakeResponse::json({ { "tips_used_today", 1 }, { "is_pro", false } }));
        f.server.on("POST", "/coach/event", FakeResponse::json({ { "success", true } }));
        TalvioCoachService& coach = TalvioCoachService::instance();
        QPointer<QWidget> page = CoachByHand::open(QUrl("talvio://app.talvio.app/dev/coach?room=r-1"));
        QVERIFY(page);
        page->resize(400, 700);
        page->show();
        auto* button = page->findChild<AIAssistantButton*>();
        auto* card = page->findChild<AIAssistantOverlay*>();
        // The count comes from the server's answer, so it is waited for. The card takes it in
        // while still hidden; it appears once the coach listens.
        QTRY_COMPARE(card->inputs().tipsRemaining, 3);
        QVERIFY(!card->isVisible());

        QTest::mouseClick(button->logo(), Qt::LeftButton, {}, button->logo()->rect().center());
        QTRY_VERIFY(coach.isListening());
        QVERIFY(button->isActive());
        QVERIFY(card->isVisible());
        QCOMPARE(card->shownText(), QString::fromUtf8(AIAssistantOverlay::kListeningText));
        QCOMPARE(card->pillText(), std::optional<QString>("3 left"));
        QTRY_COMPARE(f.server.requestsTo("/coach/event").size(), 1);

        // Deleting the page is what closes it. The coach is a singleton that outlives the page,
        // and it may stop only after some turns of the event loop, hence the wait.
        delete page;
        QTRY_VERIFY(!coach.isListening());
    }
};

TALVIO_TEST_MAIN(TestAIAssistantViews)
#include "tst_ai_assistant_views.moc"
