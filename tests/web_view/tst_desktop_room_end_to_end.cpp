#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/call/desktop_room/desktop_room_features.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/services/connect/matchmaking_service.h"
#include "host/meeting_page/web_engine_meeting_page.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/web_view/web_view_environment.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QTest>

namespace {
[[maybe_unused]] const bool endToEndEnvironment = prepareWebViewEnvironment();
}

// A matched call from end to end, offscreen: the local fake backend matches the user with its
// first made-up partner, the room runs the meeting page in the real web view, where the stand-in
// plays that partner (who answers chat and keeps talking at times up), and the call ends into the
// results.
class TestDesktopRoomEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void matchedCallRunsToTheResults()
    {
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        const QString token = pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(pool.validateIdToken(token)->userId);
        PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());

        // The queue matches after a few polls.
        MatchmakingService queue;
        QCOMPARE(TaskTest::waitForTask(queue.startMatchmaking({}, token)), MatchmakingJoinResult::success);
        QVERIFY(f.clock.advanceUntil(
            [&] { return queue.currentStatus() && queue.currentStatus()->status == QLatin1String("MATCHED"); },
            30'000));
        const MatchmakingStatus match = *queue.currentStatus();
        queue.dispose();
        QCOMPARE(match.partnerName, std::optional<QString>(QStringLiteral("Maya")));

        RootNavigator root;
        root.navigator.resize(900, 700);
        auto* screen = new DesktopVideoRoomScreen(*match.roomId, token, match.partnerUserId, match.partnerName,
            match.partnerIsVerified.value_or(false), false);
        QPointer<DesktopVideoRoomScreen> room(screen);
        root.navigator.push(screen);
        root.navigator.show();
        DesktopVideoRoomController& call = *screen->controller();

        // The partner answers quickly here. Their wish to keep talking is sent below, once this
        // side's sheet is open: the page's timers run in real time, so a timed one would race the
        // test on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(call.jsReady(), 30'000);
        auto* page = static_cast<WebEngineMeetingPage*>(call.page())->page();
        page->runJavaScript(
            QStringLiteral("ChimeStandIn.partnerReplyMs = 200; ChimeStandIn.partnerTimesUpMs = 24 * 3600 * 1000;"));
        QTRY_VERIFY_WITH_TIMEOUT(call.isInCall(), 15'000);
        QTRY_VERIFY_WITH_TIMEOUT(call.partnerJoined(), 15'000);

        // A chat both ways: the partner types, then answers.
        ChatFeature& chat = screen->features()->chat();
        chat.setInput(QStringLiteral("Hi Maya, where are you calling from?"));
        chat.sendChatMessage();
        QTRY_COMPARE_WITH_TIMEOUT(chat.messages().size(), 2, 10'000);
        QCOMPARE(chat.messages().at(0).text, QStringLiteral("Hi Maya, where are you calling from?"));
        QCOMPARE(chat.messages().at(1).sender, QStringLiteral("Maya"));
        QVERIFY(!chat.isPartnerTyping());

        // Times up on this side; the partner's wish to keep talking shows on the sheet.
        f.clock.advance(121'000);
        auto* sheet = qobject_cast<ExtensionModal*>(root.navigator.topRoute()->widget());
        QVERIFY(sheet);
        QVERIFY(!sheet->partnerCommitted());
        page->runJavaScript(
            QStringLiteral("ChimeStandIn.receive('chat', JSON.stringify({ type: 'extension', data: "
                           "{ extensionType: 'fifteenMinutes', coverBoth: false }, timestamp: Date.now() }))"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->partnerCommitted(), 15'000);

        // Ending from the sheet reaches the results.
        sheet->endCall();
        QTRY_VERIFY_WITH_TIMEOUT(!room, 10'000);
        auto* results = qobject_cast<VideoCallResultsScreen*>(root.navigator.currentScreen());
        QVERIFY(results);
        QCOMPARE(results->result.reason, SessionEndReason::completed);
        QCOMPARE(results->result.partnerId, match.partnerUserId);
        QVERIFY(results->result.wholeSeconds() >= 121);
    }
};

TALVIO_TEST_MAIN(TestDesktopRoomEndToEnd)
#include "tst_desktop_room_end_to_end.moc"
