#include "app/services/call/meeting_page.h"
#include "tests/support/test_registration.h"
#include "tests/web_view/meeting_page_rig.h"
#include "tests/web_view/web_view_environment.h"

#include <QTest>

namespace {
[[maybe_unused]] const bool bundleEnvironment = prepareWebViewEnvironment();
}

// The page with the bundled meeting SDK itself: it runs, and a meeting that cannot be reached
// never counts as joined, so the room's 15 s limit ends the attempt.
class TestMeetingSdkBundle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { MeetingPage::useSdkAsset(QString::fromLatin1(MeetingPage::kSdkAsset)); }

    void runsAndNeverJoinsAnUnreachableMeeting()
    {
        MeetingPageRig rig(QStringLiteral("wss://127.0.0.1:9/control/m-1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->jsReady(), 30'000);
        QVERIFY(rig.log.lines().contains(QStringLiteral("DesktopVideo: JS ready event received")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.api.server.requestCount() == 1, 10'000);
        QTest::qWait(3000);
        QVERIFY(!rig.controller->isInCall());
        QCOMPARE(rig.linesContaining(QStringLiteral("Uncaught")), 0);

        rig.api.clock.advance(DesktopVideoRoomController::kJoinTimeoutMs);
        QCOMPARE(rig.controller->errorMessage(),
            QStringLiteral("Connection timed out. The video service did not respond.\nPlease go back and try again."));
    }
};

TALVIO_TEST_MAIN(TestMeetingSdkBundle)
#include "tst_meeting_sdk_bundle.moc"
