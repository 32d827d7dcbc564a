/*
 * Tests the results page as a user sees it, through rendered pixels and through the icons placed
 * near given texts. One test loads insights at night, scrolls to the end and measures the colours
 * of the visible cards in a screenshot. The other builds a page or a conversation tab in a named
 * state and looks up the icon beside a text. Both feed their widgets from the fixture's fake
 * server, and some states are set directly on the transcript watch or through the controller.
 */
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/features/results/conversation_tab.h"
#include "app/features/results/insight_card.h"
#include "app/features/results/results_button.h"
#include "app/features/results/transcript_watch.h"
#include "app/features/results/video_call_results_controller.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/features/results/video_session_result.h"
#include "app/models/video_transcript_data.h"
#include "packages/design_system/foundation/material_icons.h"
#include "tests/results/results_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Builds an ended room whose length comes only from its two timestamps: 45 seconds gives an end of
// 20:55:45, and 425 seconds gives 21:02:05.
VideoRoom resultsPageRoom(qint64 seconds)
{
    VideoRoom room;
    room.roomId = QStringLiteral("room-1");
    room.status = QStringLiteral("ENDED");
    room.createdAt = *IsoDateTime::parse(QStringLiteral("2026-01-15T20:55:00Z"));
    room.endedAt
        = IsoDateTime::fromMicrosecondsSinceEpoch(room.createdAt.microsecondsSinceEpoch() + seconds * 1'000'000);
    return room;
}

// The name of the icon drawn with text: a button's own, else the icon of the nearest box around
// the text that holds one (its card). Empty when there is none.
QString iconBeside(QWidget* root, const QString& text)
{
    // Parts of the page replaced during loading may still wait for deletion, and the searches
    // below would find their old texts and icons.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Buttons are tried first, and the first one with this text decides the answer, even when it
    // has no icon.
    for (const ResultsButton* button : root->findChildren<ResultsButton*>()) {
        if (button->text() == text)
            return button->icon() ? MaterialIcons::name(*button->icon()) : QString();
    }
    for (const StyledText* label : root->findChildren<StyledText*>()) {
        if (label->text() != text)
            continue;
        // Climbs from the label one parent at a time and stops before root, so an icon elsewhere
        // on the page is not credited to this text. The smallest enclosing box with an icon wins;
        // if none has one, the search goes on with the next matching label.
        for (const QWidget* box = label->parentWidget(); box && box != root; box = box->parentWidget()) {
            const auto icons = box->findChildren<MaterialIconView*>();
            if (!icons.isEmpty())
                return MaterialIcons::name(icons.first()->icon());
        }
    }
    return {};
}

} // namespace

// The results page as it is read: at the window's size, scrolled down to its end.
class TestResultsPage : public QObject {
    Q_OBJECT

private slots:
    // At night the insights arrive after the page opened, below the fold. Scrolled to, every card
    // is drawn on its own dark glass (never a white panel) with its title readable on it.
    void cardsBelowTheFoldAreReadable()
    {
        ResultsFixture r;
        // The hour is set before the screen is built, and the dark theme is confirmed at once,
        // because the lightness limits below make sense only at night.
        r.f.clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(21, 0)));
        QVERIFY(TalvioTheme::isDark());
        r.f.server.on("GET", "/video/transcript/{roomId}",
            FakeResponse::rawJson(R"({"status":"completed","insights":)" + kInsightsJson + "}"));
        const VideoSessionResult call = callOf(725'000);
        RootNavigator root;
        root.navigator.resize(480, 860);
        root.navigator.show();
        auto* screen = new VideoCallResultsScreen(call);
        root.navigator.push(screen);
        QVERIFY(ServerTime::runUntil(
            r.f.clock, [&] { return screen->controller()->transcript().hasInsights(); }, 60'000));
        r.f.clock.advance(1000);
        QCoreApplication::processEvents();

        const QList<InsightCard*> cards = screen->findChildren<InsightCard*>();
        QCOMPARE(cards.size(), 6);
        auto* scroll = screen->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // The card's rectangle in viewport coordinates. It depends on the scroll position, so it
        // is worked out anew on each call instead of being kept.
        const auto inView
            = [&](QWidget* card) { return QRect(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size()); };
        // Proves the precondition: the last card starts entirely out of view, so the scrolling
        // below is what brings it in.
        QVERIFY(!scroll->viewport()->rect().intersects(inView(cards.last())));
        // Read down the page the way a wheel moves it, a step at a time.
        QScrollBar* bar = scroll->verticalScrollBar();
        // The maximum is read again each round, so the loop keeps going if the content grows while
        // events are processed. The scroll bar clamps the value, so with a maximum of 500 the
        // steps are 120, 240, 360, 480 and 500.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 120);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();

        const QImage shot = screen->grab().toImage();
        // Counts the cards that were really measured; without it, a loop that skipped every card
        // would pass.
        int checked = 0;
        for (InsightCard* card : cards) {
            // Two frames of reference are in use: pixels are looked up in screen coordinates,
            // matching the grabbed image, while visibility is judged in viewport coordinates.
            const QRect box(card->mapTo(screen, QPoint(0, 0)), card->size());
            // A card cut off by the viewport's edge is skipped, since the points sampled on it
            // could belong to something drawn outside the scroll area.
            if (!scroll->viewport()->rect().contains(inView(card)))
                continue;
            // The background is sampled 10 pixels in from the left edge at mid-height. Lightness
            // runs from 0 to 255, so a white panel would read 255 and fail the limit of 100.
            const QColor glass = shot.pixelColor(box.left() + 10, box.center().y());
            QVERIFY2(glass.lightness() < 100, qPrintable(card->title() + QStringLiteral(": ") + glass.name()));
            StyledText* title = nullptr;
            for (StyledText* text : card->findChildren<StyledText*>()) {
                if (text->text() == card->title())
                    title = text;
            }
            QVERIFY(title);
            const QRect titleBox(title->mapTo(screen, QPoint(0, 0)), title->size());
            // The title's ink is taken from the image inside its own rectangle and compared with
            // the glass sampled from the same card, so the ratio reflects what was painted and not
            // the theme's nominal colours.
            const double contrast = WidgetTest::contrastRatio(WidgetTest::inkIn(shot, titleBox, glass), glass);
            QVERIFY2(contrast >= 4.5, qPrintable(card->title() + QStringLiteral(": ") + QString::number(contrast)));
            ++checked;
        }
        // The cards that were below the fold are among those checked.
        QVERIFY(checked >= 3);
    }

    // The buttons and cards of the results page and the conversation tab carry the icons that
    // say what they do.
    void iconsBesideTheirTexts_data()
    {
        // The scene is a small code: its start chooses the page or the tab, and its ending chooses
        // the state to bring about.
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("add friend") << "page"
                                    << "Add Maya as Friend"
                                    << "person_add_outlined";
        QTest::newRow("retry friend request") << "page, request failed"
                                              << "Tap to retry friend request"
                                              << "refresh";
        QTest::newRow("companion") << "page, completed"
                                   << "Talk to Talvio About This"
                                   << "chat_bubble_outline";
        QTest::newRow("page, too brief") << "page, short"
                                         << "Conversation too brief"
                                         << "chat_bubble_outline";
        QTest::newRow("tab, too brief") << "tab, short"
                                        << "Conversation too brief"
                                        << "chat_bubble_outline";
        QTest::newRow("tab, nothing") << "tab, failed"
                                      << "No detailed insights available"
                                      << "chat_bubble_outline";
        QTest::newRow("tab, retry") << "tab, error"
                                    << "Retry"
                                    << "refresh";
    }
    void iconsBesideTheirTexts()
    {
        QFETCH(QString, scene);
        QFETCH(QString, text);
        ResultsFixture r;
        r.f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"pending"})"));
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", nullptr } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        // Sending a friend request is refused with a 400, which is how the "request failed" scene
        // gets its retry button.
        r.f.server.on("POST", "/friend-request/send", FakeResponse::json({ { "error", "Server busy" } }, 400));
        // Declared after the fixture, so the widget is destroyed before the server and clock it
        // uses, also when a failed check returns early.
        std::unique_ptr<QWidget> shown;
        if (scene.startsWith(QLatin1String("page"))) {
            // Only the "short" scene gets 45'000; the other page scenes get 125'000, so they do
            // not show the too-brief text.
            auto* page = new VideoCallResultsScreen(callOf(scene.endsWith(QLatin1String("short")) ? 45'000 : 125'000));
            shown.reset(page);
            VideoCallResultsController* controller = page->controller();
            // Waits until the page has asked for the friend status, so its opening request is out
            // before the scene changes anything.
            QVERIFY(QTest::qWaitFor([&] { return r.f.server.requestsTo("/friend-request/status/p-1").size() == 1; }));
            if (scene.endsWith(QLatin1String("request failed"))) {
                controller->sendFriendRequest();
                QVERIFY(QTest::qWaitFor([&] { return controller->friendRequestFailed(); }));
            } else if (scene.endsWith(QLatin1String("completed"))) {
                // Hands the finished transcript straight to the watch, because the server stub
                // goes on answering "pending".
                controller->transcriptWatch()->settle(VideoTranscriptData::fromJson(
                    Json::parse(R"({"status":"completed","transcript":{"summary":"Hiking"}})")));
            }
        } else {
            auto* tab = new ConversationTab(resultsPageRoom(scene.endsWith(QLatin1String("short")) ? 45 : 425));
            shown.reset(tab);
            // The "tab, short" scene takes neither branch: the room's length alone must produce
            // its text.
            if (scene.endsWith(QLatin1String("failed")))
                tab->transcriptWatch()->settle(VideoTranscriptData::fromJson(Json::parse(R"({"status":"failed"})")));
            else if (scene.endsWith(QLatin1String("error")))
                tab->transcriptWatch()->fail(QStringLiteral("The poll broke"));
        }
        // QTEST compares the result with the current row's "icon" column, so that column is not
        // fetched by hand.
        QTEST(iconBeside(shown.get(), text), "icon");
    }
};

TALVIO_TEST_MAIN(TestResultsPage)
#include "tst_results_page.moc"
