#include "app/features/history/clips_tab.h"
#include "app/features/history/clips_tab_controller.h"
#include "app/features/history/match_history_controller.h"
#include "app/features/history/match_history_screen.h"
#include "app/features/history/session_detail_screen.h"
#include "app/features/results/conversation_tab.h"
#include "app/features/results/transcript_watch.h"
#include "app/services/api/video_chat_api.h"
#include "tests/social/social_backend.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/dm_area.h"

#include <QTest>

// The match history as a person meets it against the whole fake backend: the past call with Maya,
// its insights once the transcript is ready, its clips (one rendering, one awaiting consent) and
// the consent given from the Clips tab.
class TestHistoryEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void historyToDetailToInsightsToClipsToApprove()
    {
        SocialBackend b;
        auto* history = new MatchHistoryScreen;
        b.root.navigator.push(history);
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return history->bodyState() == QLatin1String("list"); }, 10'000));
        const QList<MatchHistoryItem> items = history->controller()->items();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().partner.userId, QString::fromLatin1(DmArea::kSeedPartner));

        history->openMatch(items.first());
        SessionDetailScreen* detail = nullptr;
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return detail = qobject_cast<SessionDetailScreen*>(b.root.navigator.currentScreen()); },
            5'000));
        QCOMPARE(detail->room().roomId, items.first().latestRoom.roomId);

        // The transcript is ready a few polls after the detail opens.
        auto* conversation = qobject_cast<ConversationTab*>(detail->conversationTab());
        QVERIFY(conversation);
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return conversation->transcript().hasInsights(); }, 120'000, 500));

        QVERIFY(!detail->clipsTab());
        detail->selectTab(1);
        ClipsTab* clips = detail->clipsTab();
        QVERIFY(clips);
        ClipsTabController* controller = clips->controller();
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return controller->clips().size() == 2; }, 10'000));
        const auto find = [&](bool awaitingMe) -> std::optional<ClipItem> {
            for (const ClipItem& c : controller->clips()) {
                if ((c.partnerUserId == b.myId) == awaitingMe)
                    return c;
            }
            return std::nullopt;
        };
        QVERIFY(find(false) && ClipsTabController::isStillRendering(*find(false)));
        // The tab polls until the rendering clip is done.
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return find(false) && !ClipsTabController::isStillRendering(*find(false)); }, 120'000,
            500));

        const std::optional<ClipItem> maya = find(true);
        QVERIFY(maya && controller->showsConsent(*maya));
        QCOMPARE(maya->consentStatus, QStringLiteral("consent_pending"));
        controller->handleConsent(*maya, true);
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return find(true)->consentStatus == QLatin1String("approved"); }, 5'000));
        QVERIFY(!controller->showsConsent(*find(true)));
        QCOMPARE(b.requests("POST", QStringLiteral("/video/clips/%1/consent").arg(maya->clipId)).size(), 1);
    }

    // Three matched calls (Maya, Jonah, Priya), each left as the desktop room leaves it: the
    // history names the three partners and never the signed-in user, whose own calls they were.
    void matchedCallsListThePartnersNeverTheUser()
    {
        SocialBackend b;
        // The past call with Maya counts before anything else is asked.
        QCOMPARE(TaskTest::waitForTask(VideoChatApi::getSuccessfulConnectionCount(b.token)), std::optional<qint64>(1));
        for (int call = 0; call < 3; ++call) {
            QVERIFY(TaskTest::waitForTask(VideoChatApi::joinMatchmaking(b.token, {})));
            std::optional<MatchmakingStatus> status;
            for (int poll = 0; poll < 10 && !(status && status->roomId); ++poll)
                status = TaskTest::waitForTask(VideoChatApi::getMatchmakingStatus(b.token));
            QVERIFY(status && status->roomId);
            QVERIFY(TaskTest::waitForTask(VideoChatApi::joinRoom(*status->roomId, b.token)));
            b.f.clock.advance(90'000);
            QVERIFY(TaskTest::waitForTask(VideoChatApi::leaveRoom(*status->roomId, b.token)));
            TaskTest::waitForTask(
                VideoChatApi::leaveMatchmaking(std::nullopt, QStringLiteral("screen_disposed"), b.token));
        }
        auto* history = new MatchHistoryScreen;
        b.root.navigator.push(history);
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return history->bodyState() == QLatin1String("list"); }, 10'000));
        QStringList ids;
        for (const MatchHistoryItem& item : history->controller()->items())
            ids << item.partner.userId;
        QVERIFY(!ids.contains(b.myId));
        for (const char* partner : { "partner-maya", "partner-jonah", "partner-priya" })
            QVERIFY2(ids.contains(QString::fromLatin1(partner)), qPrintable(ids.join(QLatin1Char(','))));
        // Each matched call ended for both and counts as a successful connection (90 s), after the
        // past call with Maya.
        QCOMPARE(TaskTest::waitForTask(VideoChatApi::getSuccessfulConnectionCount(b.token)), std::optional<qint64>(4));
    }
};

TALVIO_TEST_MAIN(TestHistoryEndToEnd)
#include "tst_history_end_to_end.moc"
