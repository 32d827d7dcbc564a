/*
 * Checks that each of two buttons on the results page is drawn with its expected icon. A fake
 * server supplies a pending transcript, no friend status and one clip; the page loads from it, and
 * the icon names of the buttons whose text matches the data row are collected and compared.
 */
#include "app/features/results/results_button.h"
#include "app/features/results/video_call_results_controller.h"
#include "app/features/results/video_call_results_screen.h"
#include "packages/design_system/foundation/material_icons.h"
#include "tests/results/results_fixture.h"
#include "tests/support/test_registration.h"

#include <QTest>

#include <memory>

// The ways on from the results page carry the icons that say where they lead.
class TestResultsActionIcons : public QObject {
    Q_OBJECT

private slots:
    void waysOnCarryTheirIcons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("find someone new") << "Find Someone New"
                                          << "shuffle";
        QTest::newRow("share a clip") << "Share a Clip"
                                      << "play_circle";
    }
    void waysOnCarryTheirIcons()
    {
        QFETCH(QString, text);
        ResultsFixture r;
        r.f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"pending"})"));
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", nullptr } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}",
            FakeResponse::rawJson(R"({"clips":[{"clip_id":"clip-1","room_id":"room-1","caption_text":"Jazz"}]})"));
        const std::unique_ptr<VideoCallResultsScreen> page(new VideoCallResultsScreen(callOf(125'000)));
        // The clip arrives asynchronously, so the buttons are read only once the controller holds
        // a highlight.
        QVERIFY(QTest::qWaitFor([&] { return !page->controller()->highlights().isEmpty(); }));
        // Widgets released with deleteLater remain children until this event runs, and
        // findChildren could still return them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList icons;
        for (const ResultsButton* button : page->findChildren<ResultsButton*>()) {
            if (button->text() == text)
                icons << (button->icon() ? MaterialIcons::name(*button->icon()) : QString());
        }
        QFETCH(QString, icon);
        // Comparing whole lists also fails when the button is missing or appears twice.
        QCOMPARE(icons, QStringList { icon });
    }
};

TALVIO_TEST_MAIN(TestResultsActionIcons)
#include "tst_results_action_icons.moc"
