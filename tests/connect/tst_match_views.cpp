/*
 * Checks the match screens from the bottom up: text functions run from tables, then the countdown
 * border painted alone and read pixel by pixel, then whole waiting screens driven through their
 * controller. A screen test sets up a virtual clock or a fake server, builds the screen from one
 * of the option helpers and calls start(). It then moves time or answers requests until
 * contentKey() names the wanted view, casts currentView() to that view's type, and reads or clicks
 * its widgets. Server answers have to be registered before the step that asks for them. The test
 * class has no fields, so each test builds its own clock, server and screen.
 */
#include "app/features/connect/match_preview_painters.h"
#include "app/features/connect/match_preview_texts.h"
#include "app/features/connect/match_preview_views.h"
#include "app/features/connect/match_state_views.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/services/connect/matchmaking_service.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

using MatchPreviewTexts::ChipTone;

namespace {

// Used both to register the fake answer and to count the requests made, so the two cannot drift
// apart.
const QString kMatchRespond = QStringLiteral("/video/matchmaking/respond");

// Options for a screen that finds canned partners, so the tests using it set up no server. The
// interest is what soloPreview() later expects to read as "🌟 Mentorship".
MatchmakingWaitingOptions mockSolo()
{
    return { .token = QStringLiteral("mock"),
        .interests = QStringList { QStringLiteral("give_mentorship") },
        .isMockMode = true };
}

// Options for a party of four, with the intent left to the caller because it decides the preview's
// kind, its chip and the waiting rule. Tests depend on these values: groupSize gives "4 people",
// and partyId appears in the path /party/party-1/leave.
MatchmakingWaitingOptions party(const QString& intent)
{
    return { .token = QStringLiteral("id-token-1"),
        .partyId = QStringLiteral("party-1"),
        .partyIntent = intent,
        .groupSize = 4,
        .roomId = QStringLiteral("room-p") };
}

// The border painted alone on a clear 200 × 120 image.
QImage borderAt(double p)
{
    QImage image(200, 120, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory. Without this fill the test for an alpha of exactly
    // 0 on undrawn edges would read garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // All three colours have red above 150 and above their green, so countdownBorder() can
    // recognise the stroke by that rule wherever it samples the gradient.
    MatchPreviewPainters::paintCountdownBorder(
        painter, QRectF(image.rect()), p, QColor(0xC2, 0x18, 0x5B), QColor(0xE9, 0x1E, 0x63), QColor(0xFF, 0x80, 0xAB));
    return image;
}

} // namespace

class TestMatchViews : public QObject {
    Q_OBJECT
private slots:
    // An empty firstName means the row makes no claim about partnerFirstName(), and displayText()
    // skips that comparison. The display text is the first word, the initial of the last word with
    // a full stop, and " - age" where an age is given.
    void displayText_data()
    {
        QTest::addColumn<QVariantMap>("match");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("one word, spaces round it, age")
            << QVariantMap { { "name", "  Maya " }, { "age", 27 } } << "Maya - 27"
            << "";
        QTest::newRow("two words") << QVariantMap { { "name", "Maya Lee" } } << "Maya L."
                                   << "Maya";
        // The initial comes from the last word, not the second: "Anna Maria Smith" gives S, and
        // Maria is dropped.
        QTest::newRow("three words, age")
            << QVariantMap { { "name", "Anna Maria Smith" }, { "age", 31 } } << "Anna S. - 31"
            << "Anna";
        // A plain split on spaces would leave an empty last word here and lose the initial.
        QTest::newRow("trailing space after two words") << QVariantMap { { "name", "Maya Lee " } } << "Maya L."
                                                        << "Maya";
        // The initial is a whole visible character. This surname is one emoji made of five UTF-16
        // units, two surrogate pairs and a joiner, so taking the first unit would leave half a
        // pair.
        QTest::newRow("last name an emoji") << QVariantMap { { "name", QString::fromUtf16(u"Maya 👩\u200D💻") } }
                                            << QString::fromUtf16(u"Maya 👩\u200D💻.") << "Maya";
        // A missing name and an empty one differ: without the key the text falls back to
        // "Someone", while the empty string in the last row stays empty.
        QTest::newRow("no name") << QVariantMap { { "age", 24 } } << "Someone - 24"
                                 << "Someone";
        QTest::newRow("empty name") << QVariantMap { { "name", "" } } << ""
                                    << "";
    }
    void displayText()
    {
        QFETCH(QVariantMap, match);
        QFETCH(QString, text);
        QFETCH(QString, firstName);
        QCOMPARE(MatchPreviewTexts::partnerDisplayText(match), text);
        if (!firstName.isEmpty())
            QCOMPARE(MatchPreviewTexts::partnerFirstName(match), firstName);
    }

    void intentLabels_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("emoji");
        // The preview's own table, not the picker's names.
        QTest::newRow("make_friends") << "make_friends"
                                      << "Make Friends" << QString::fromUtf8("👋");
        QTest::newRow("explore_dating") << "explore_dating"
                                        << "Explore Dating" << QString::fromUtf8("💕");
        QTest::newRow("emotional_support_prayer") << "emotional_support_prayer"
                                                  << "Emotional Support" << QString::fromUtf8("🙏");
        QTest::newRow("networking") << "networking"
                                    << "Networking" << QString::fromUtf8("🤝");
        QTest::newRow("receive_mentorship") << "receive_mentorship"
                                            << "Mentorship" << QString::fromUtf8("🎓");
        QTest::newRow("give_mentorship") << "give_mentorship"
                                         << "Mentorship" << QString::fromUtf8("🌟");
        QTest::newRow("bible_study") << "bible_study"
                                     << "Bible Study" << QString::fromUtf8("📖");
        // The key has to match in full: this is the beginning of emotional_support_prayer, yet it
        // gets the fallback label and emoji, just as an unknown or absent intent does.
        QTest::newRow("emotional_support, not in the table") << "emotional_support"
                                                             << "Connect" << QString::fromUtf8("🤝");
        QTest::newRow("not in the table") << "faith"
                                          << "Connect" << QString::fromUtf8("🤝");
        QTest::newRow("none") << QString() << "Connect" << QString::fromUtf8("🤝");
    }
    void intentLabels()
    {
        QFETCH(QString, intent);
        QFETCH(QString, label);
        QFETCH(QString, emoji);
        // The test is isNull() and not isEmpty(), so the null QString of the "none" row becomes an
        // absent intent, while an empty but non-null string would be passed on as a value.
        const MatchPreviewTexts::IntentInfo info
            = MatchPreviewTexts::intentInfo(intent.isNull() ? std::nullopt : std::optional<QString>(intent));
        QCOMPARE(info.label, label);
        QCOMPARE(info.emoji, emoji);
    }

    // The rows sit on both sides of each boundary: 6 is still calm, 5 and 1 are the ends of the
    // urgent range, and 0 has no tone at all.
    void countdownChip_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<ChipTone>("tone");
        QTest::newRow("6: translucent") << 6 << ChipTone::calm;
        QTest::newRow("5: red") << 5 << ChipTone::urgent;
        QTest::newRow("1: red") << 1 << ChipTone::urgent;
        QTest::newRow("0: none") << 0 << ChipTone::none;
    }
    void countdownChip()
    {
        QFETCH(int, seconds);
        QFETCH(ChipTone, tone);
        QCOMPARE(MatchPreviewTexts::countdownChipTone(seconds), tone);
    }

    // Peep: on unless none are left or the screen is a party's, a badge from 1; drawn off while
    // this desktop cannot peep.
    void peepCard_data()
    {
        QTest::addColumn<int>("peeps");
        QTest::addColumn<bool>("partyScreen");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("badge");
        // A count of -1 stands for "not known". It leaves the card on without a badge, whereas a
        // known 0 turns it off.
        QTest::newRow("no count") << -1 << false << true << true << "";
        QTest::newRow("none left") << 0 << false << true << false << "";
        QTest::newRow("three left") << 3 << false << true << true << "3";
        // The badge does not depend on whether the card is on: a count of 3 is still shown on a
        // disabled card, both here and in the last row.
        QTest::newRow("party screen") << 3 << true << true << false << "3";
        QTest::newRow("no peep here, no count") << -1 << false << false << false << "";
        QTest::newRow("no peep here, three left") << 3 << false << false << false << "3";
    }
    void peepCard()
    {
        QFETCH(int, peeps);
        QFETCH(bool, partyScreen);
        QFETCH(bool, available);
        QFETCH(bool, enabled);
        QFETCH(QString, badge);
        const MatchPreviewTexts::PeepCard card = MatchPreviewTexts::peepCard(peeps, partyScreen, available);
        QCOMPARE(card.enabled, enabled);
        QCOMPARE(card.badge, badge);
    }

    void partnerHeadline_data()
    {
        QTest::addColumn<bool>("peeped");
        QTest::addColumn<bool>("partnerShown");
        QTest::addColumn<QString>("headline");
        QTest::newRow("no peep") << false << false << "Waiting for Maya\nto respond...";
        QTest::newRow("peeping") << true << false << "Peeping Maya...";
        QTest::newRow("peeped at") << false << true << "Maya is peeping you";
        // When both sides peep, the partner's peep wins the headline.
        QTest::newRow("both") << true << true << "Maya is peeping you";
    }
    void partnerHeadline()
    {
        QFETCH(bool, peeped);
        QFETCH(bool, partnerShown);
        QFETCH(QString, headline);
        QCOMPARE(MatchPreviewTexts::partnerWaitingHeadline(QStringLiteral("Maya"), peeped, partnerShown), headline);
    }

    void partyFigures()
    {
        QCOMPARE(MatchPreviewTexts::partyProgress(2, 4), 0.5);
        // With a total of 0 the progress has to be exactly 0, also when 3 have accepted, where a
        // bare division would give infinity. QCOMPARE compares doubles by relative difference, so
        // a tiny non-zero result would fail too.
        QCOMPARE(MatchPreviewTexts::partyProgress(0, 0), 0.0);
        QCOMPARE(MatchPreviewTexts::partyProgress(3, 0), 0.0);
        // The lobby's size wins over the one in the match (4 over 3). The match is asked when the
        // lobby gave none, and 0 is the answer when neither has one.
        QCOMPARE(MatchPreviewTexts::groupSize(4, { { "groupSize", 3 } }), 4);
        QCOMPARE(MatchPreviewTexts::groupSize(std::nullopt, { { "groupSize", 3 } }), 3);
        QCOMPARE(MatchPreviewTexts::groupSize(std::nullopt, {}), 0);
    }

    // The border covers the share p of the outline from the top-left corner, clockwise: at 0.5 the
    // top and right edges, at 1 all four.
    void countdownBorder_data()
    {
        QTest::addColumn<double>("p");
        QTest::addColumn<QList<bool>>("drawn"); // top, right, bottom, left, just round the bottom-right corner
        QTest::newRow("0") << 0.0 << QList<bool> { false, false, false, false, false };
        // The outline of a 200 × 120 rectangle is 640 long, so half of it is 320, just the top
        // edge (200) and the right edge (120). The stroke should therefore end at the bottom-right
        // corner.
        QTest::newRow("0.5") << 0.5 << QList<bool> { true, true, false, false, false };
        QTest::newRow("1") << 1.0 << QList<bool> { true, true, true, true, true };
    }
    void countdownBorder()
    {
        QFETCH(double, p);
        QFETCH(QList<bool>, drawn);
        const QImage image = borderAt(p);
        // Each point lies one pixel in from its edge. The fifth is on the bottom edge, 30 pixels
        // left of the right side, and catches a stroke that runs past the corner at 0.5, which the
        // middle of the bottom edge would miss.
        const QList<QPoint> edges { { 100, 1 }, { 198, 60 }, { 100, 118 }, { 1, 60 }, { 170, 118 } };
        for (int i = 0; i < edges.size(); ++i) {
            const QColor pixel = image.pixelColor(edges.at(i));
            // Together with the comparison below this leaves no room for half-drawn pixels: a
            // covered point needs an alpha above 200, an uncovered one exactly 0.
            QVERIFY2((pixel.alpha() > 200) == drawn.at(i), qPrintable(QStringLiteral("edge %1").arg(i)));
            if (drawn.at(i))
                QVERIFY(pixel.red() > pixel.green() && pixel.red() > 150);
            else
                QCOMPARE(pixel.alpha(), 0);
        }
        // The stroke's own colours: the sweep's light pink at the top, its deep magenta at 3 o'clock.
        if (p == 1.0) {
            // The limit of 120 separates the blue parts of the colours given in borderAt(): 171
            // for the light pink, against 91 and 99 for the two darker ones.
            QVERIFY(image.pixelColor(100, 1).blue() > 120);
            QVERIFY(image.pixelColor(198, 60).blue() < 120);
        }
    }

    // The solo preview of a canned partner: its texts, the chip turning red at 5 s, Peep on, Skip
    // back to searching; Accept leads to the match found.
    void soloPreview()
    {
        // Declared before the screen, and so destroyed after it: the screen never outlives its
        // clock. ApiTestFixture comes before the screen in the other tests for the same reason.
        VirtualClock clock;
        MatchmakingWaitingScreen screen(mockSolo());
        screen.resize(420, 860);
        MatchmakingWaitingController& logic = screen.controller();
        logic.start();
        QVERIFY(clock.advanceUntil([&] { return screen.contentKey() == QLatin1String("matchPreview"); }, 6000));
        auto* view = qobject_cast<SoloPreviewView*>(screen.currentView());
        QVERIFY(view);
        const QString name = logic.matchData().value("name").toString();
        QCOMPARE(view->displayText(), name + " - " + logic.matchData().value("age").toString());
        QCOMPARE(view->intentText(), QString::fromUtf8("🌟 Mentorship"));
        QCOMPARE(view->chipText(), QStringLiteral("20s"));
        QVERIFY(!view->partnerAcceptedShown());
        // The chip starts at 20 s, so 6 s are left after 14 s, within the 15 s allowed.
        QVERIFY(clock.advanceUntil([&] { return logic.countdownRemaining() == 6; }, 15'000));
        QCOMPARE(view->chipText(), QStringLiteral("6s"));
        QCOMPARE(view->chipTone(), ChipTone::calm);
        // One second more makes 15 of 20 s gone. The chip crosses to 5 s and turns urgent, and the
        // animation, which counts the share elapsed, stands near 15 / 20 = 0.75.
        clock.advance(1000);
        QCOMPARE(view->chipText(), QStringLiteral("5s"));
        QCOMPARE(view->chipTone(), ChipTone::urgent);
        // The countdown's border follows its 20 s animation.
        QVERIFY(view->countdown()->value() > 0.7 && view->countdown()->value() < 0.8);

        // The desktop runs the peep's meeting page, so the card is on; without a count from the
        // backend it has no badge.
        QVERIFY(view->peepButton()->isOn());
        QCOMPARE(view->peepButton()->badge(), QString());
        QCOMPARE(view->skipButton()->label(), QStringLiteral("Skip"));
        view->skipButton()->click();
        QVERIFY(clock.advanceUntil([&] { return screen.contentKey() == QLatin1String("searching"); }, 1000));

        QVERIFY(clock.advanceUntil([&] { return screen.contentKey() == QLatin1String("matchPreview"); }, 6000));
        // Skipping replaced the view, so the earlier pointer must not be used again. The name is
        // read afresh too, since the second preview may hold another partner.
        const QString next = logic.matchData().value("name").toString();
        qobject_cast<SoloPreviewView*>(screen.currentView())->acceptButton()->click();
        QCOMPARE(screen.contentKey(), QStringLiteral("matchFound"));
        auto* found = qobject_cast<MatchFoundView*>(screen.currentView());
        QVERIFY(found);
        QCOMPARE(found->connecting()->text(),
            QStringLiteral("Connecting with ") + next.split(' ').first() + QStringLiteral("..."));
        QVERIFY(!found->notice());
        // Catches the reveal about halfway, which shows that it runs over time instead of jumping
        // to its end.
        clock.advance(750);
        QVERIFY(found->reveal()->value() > 0.4 && found->reveal()->value() < 0.6);
    }

    // A change of view fades: the old view goes at once, its picture fades out over 400 ms, and the
    // new view takes the mouse from the start.
    void crossFade()
    {
        VirtualClock clock;
        MatchmakingWaitingScreen screen(mockSolo());
        screen.resize(420, 860);
        screen.show();
        screen.controller().start();
        QVERIFY(!screen.fadingView());
        QVERIFY(clock.advanceUntil([&] { return screen.contentKey() == QLatin1String("matchPreview"); }, 6000));
        // A QPointer turns null when its widget is deleted, so the checks below can tell a picture
        // that is gone from one merely hidden.
        QPointer<QWidget> picture = screen.fadingView();
        QVERIFY(picture);
        QVERIFY(!screen.searchingView());
        QVERIFY(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
        clock.advance(200);
        QVERIFY(picture);
        // Together with the 200 ms above this makes 416 ms, slightly more than the fade's 400, so
        // that the last step of the animation has run.
        clock.advance(216);
        QVERIFY(!picture);
        QVERIFY(!screen.fadingView());
    }

    // A party's preview: its size and kind ("Bible Study Group" for a study party, "Meet
    // Christians" for any other), the make-friends chip, then the wait for the others with 2 of 4
    // accepted, and a total of 0 as an empty bar.
    void partyViews_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("rule");
        QTest::newRow("friends, 2 of 4") << "make_friends"
                                         << "Meet Christians" << 2 << 4 << 0.5 << "Everyone needs to accept";
        QTest::newRow("study, total 0") << "bible_study"
                                        << "Bible Study Group" << 0 << 0 << 0.0 << "Need at least 3 to start";
        QTest::newRow("support, 1 of 3") << "emotional_support"
                                         << "Meet Christians" << 1 << 3 << 1.0 / 3 << "Need at least 3 to start";
    }
    void partyViews()
    {
        QFETCH(QString, intent);
        QFETCH(QString, kind);
        QFETCH(int, accepted);
        QFETCH(int, total);
        QFETCH(double, progress);
        QFETCH(QString, rule);
        ApiTestFixture f;
        // "pending" keeps the party waiting and carries the two counts that the waiting view
        // shows. In partyMatchFound() the answer "all_accepted" leads to the match found instead.
        f.server.on("POST", kMatchRespond,
            FakeResponse::json(
                { { "status", "pending" }, { "accepted_count", accepted }, { "total_participants", total } }));
        MatchmakingWaitingScreen screen(party(intent));
        screen.controller().start();
        QCOMPARE(screen.contentKey(), QStringLiteral("party_match_preview"));
        auto* preview = qobject_cast<GroupPreviewView*>(screen.currentView());
        QVERIFY(preview);
        QCOMPARE(preview->sizeLabel()->text(), QStringLiteral("4 people"));
        QCOMPARE(preview->kindLabel()->text(), kind);
        // isVisibleTo() asks whether the chip would show if the preview did. The screen itself is
        // never shown here, so isVisible() would be false for every intent.
        QCOMPARE(preview->chip()->isVisibleTo(preview), intent == "make_friends");
        if (intent == "make_friends")
            QCOMPARE(preview->chip()->text(), QStringLiteral("20s"));
        preview->acceptButton()->click();
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return screen.contentKey() == QLatin1String("party_waiting"); }, 3000));
        auto* waiting = qobject_cast<PartyWaitingView*>(screen.currentView());
        QVERIFY(waiting);
        QCOMPARE(waiting->countLabel()->text(), QStringLiteral("%1 of %2 accepted").arg(accepted).arg(total));
        QCOMPARE(waiting->progress(), progress);
        QCOMPARE(waiting->ruleLabel()->text(), rule);
        int closes = 0;
        connect(&screen.controller(), &MatchmakingWaitingController::closeRequested, this, [&] { ++closes; });
        waiting->cancelButton()->click();
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return closes == 1; }, 3000));
        // The first request was the accept; the second shows that cancelling also answers the
        // match on the server and does not just close the screen.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return f.server.requestsTo(kMatchRespond).size() == 2; }, 3000));
    }

    // The group preview enters as the solo one's top row does: the column fades in and scales up
    // with an elastic overshoot, so it is drawn smaller, then larger, than at rest.
    void groupPreviewEntrance_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::newRow("growing") << qint64(32) << 0.0 << 0.9;
        QTest::newRow("overshooting") << qint64(96) << 1.1 << 1.4;
        QTest::newRow("at rest") << qint64(800) << 0.99 << 1.01;
    }
    void groupPreviewEntrance()
    {
        QFETCH(qint64, ms);
        ApiTestFixture f;
        MatchmakingWaitingScreen screen(party(QStringLiteral("make_friends")));
        screen.resize(420, 860);
        screen.show();
        screen.controller().start();
        auto* preview = qobject_cast<GroupPreviewView*>(screen.currentView());
        QVERIFY(preview);
        // The width of what stands out from the background below the corner row, where only the
        // column is.
        const auto drawnWidth = [preview] {
            const QImage image = preview->grab().toImage();
            // The background colour is taken from the middle of the fourth row from the bottom,
            // which has to stay clear of the column for the measurement to work.
            const QRgb ground = image.pixel(image.width() / 2, image.height() - 4);
            const auto standsOut = [ground](QRgb pixel) {
                return std::max({ std::abs(qRed(pixel) - qRed(ground)), std::abs(qGreen(pixel) - qGreen(ground)),
                           std::abs(qBlue(pixel) - qBlue(ground)) })
                    > 2;
            };
            const int top = preview->cornerButton()->geometry().bottom() + 4;
            int left = image.width();
            int right = -1;
            for (int y = top; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (standsOut(image.pixel(x, y))) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            // If nothing stands out, left is still the image's width and right is -1, so the
            // result is negative (-420 for a 420 pixel image). The scale then falls below the
            // lowest limit and the test fails instead of passing on an empty picture.
            return right - left + 1;
        };
        f.clock.advance(ms);
        const double during = drawnWidth();
        // Another 800 ms brings every row to rest before the reference width is taken. For the "at
        // rest" row both widths are final, hence a ratio close to 1.
        f.clock.advance(800);
        const double atRest = drawnWidth();
        const double scale = during / atRest;
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QVERIFY2(scale >= lowest && scale <= highest, qPrintable(QString::number(scale)));
    }

    // A party's match opens nothing on this desktop: the view says so, and "Go Back" lets it go.
    void partyMatchFound()
    {
        ApiTestFixture f;
        f.server.on("POST", kMatchRespond, FakeResponse::json({ { "status", "all_accepted" } }));
        MatchmakingWaitingScreen screen(party(QStringLiteral("make_friends")));
        MatchmakingWaitingController& logic = screen.controller();
        int closes = 0;
        connect(&logic, &MatchmakingWaitingController::closeRequested, this, [&] { ++closes; });
        logic.start();
        TaskTest::waitForTask(logic.acceptMatch());
        QCOMPARE(screen.contentKey(), QStringLiteral("matchFound"));
        auto* found = qobject_cast<MatchFoundView*>(screen.currentView());
        QVERIFY(found && found->notice() && found->goBackButton());
        QCOMPARE(found->notice()->text(), QStringLiteral("Group video is not yet available on this platform"));
        found->goBackButton()->click();
        QCOMPARE(closes, 1);
        QVERIFY(logic.isExiting());
        // The way out leaves the party once, whatever else asks to go.
        logic.leaveFinishedParty();
        logic.onSystemBack();
        // The two requests are the accept and the party leave. The further second gives any
        // repeated leave time to arrive before they are counted.
        QVERIFY(f.server.waitForRequests(2));
        f.clock.advance(1000);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/party/party-1/leave"), "POST").size(), 1);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/video/matchmaking/leave")).size(), 0);
    }

    // Without a group size from the lobby or the match, the group preview counts 0 people.
    void groupPreviewWithoutAGroupSize()
    {
        ApiTestFixture f;
        MatchmakingWaitingOptions options = party(QStringLiteral("bible_study"));
        // Emptying the optional differs from setting 0: it sends the preview to the match data for
        // a size, and there is none there either.
        options.groupSize.reset();
        MatchmakingWaitingScreen screen(options);
        screen.controller().start();
        auto* preview = qobject_cast<GroupPreviewView*>(screen.currentView());
        QVERIFY(preview);
        QCOMPARE(preview->sizeLabel()->text(), QStringLiteral("0 people"));
    }

    // The wait for the partner after an accept: the first word of the name, Cancel searches again.
    void partnerWaiting()
    {
        ApiTestFixture f;
        const Json matched { { "status", "MATCHED" }, { "room_id", "room-1" }, { "partner_name", "Maya Lee" },
            { "confirmation_status", "pending" }, { "queue_session_id", "queue-1" } };
        // Joining only puts the user in the queue; the match arrives through the status request
        // registered next.
        f.server.on("POST", "/video/matchmaking/join", FakeResponse::json({ { "status", "WAITING" } }));
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json(matched));
        // The partner has not accepted yet, so accepting leads to the wait for them and not
        // straight to the match found.
        f.server.on("GET", "/video/room/matchPreviewStatus", FakeResponse::json({ { "partner_accepted", false } }));
        f.server.on("POST", kMatchRespond, FakeResponse::json({ { "status", "pending" } }));
        auto* service = new MatchmakingService;
        TaskTest::waitForTask(service->startMatchmaking({ "faith" }, "id-token-1"));
        MatchmakingWaitingScreen screen(
            { .token = QStringLiteral("id-token-1"), .interests = QStringList { QStringLiteral("faith") } }, service);
        screen.controller().start();
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return screen.contentKey() == QLatin1String("matchPreview"); }, 5000));
        TaskTest::waitForTask(screen.controller().acceptMatch());
        QCOMPARE(screen.contentKey(), QStringLiteral("waitingForPartner"));
        auto* view = qobject_cast<PartnerWaitingView*>(screen.currentView());
        QVERIFY(view);
        QCOMPARE(view->headline()->text(), QStringLiteral("Waiting for Maya\nto respond..."));
        QVERIFY(!view->peepLine()->isVisibleTo(view));
        // The status answer has to change before Cancel is clicked. Otherwise the renewed search
        // would be handed the same match again and might not stay on "searching".
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json({ { "status", "WAITING" } }));
        view->cancelButton()->click();
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return screen.contentKey() == QLatin1String("searching"); }, 3000));
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return f.server.requestsTo(kMatchRespond).size() == 2; }, 3000));
    }
};

TALVIO_TEST_MAIN(TestMatchViews)
#include "tst_match_views.moc"
