#include "app/features/connect/peep_web_view.h"
#include "host/plugins/helper_meeting_page_host.h"
#include "tests/meeting_helper/helper_rig.h"
#include "tests/support/test_registration.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The peep as users have it: its page in the meeting helper. Watching the partner's peep brings
// their video's pictures; leaving the peep leaves the meeting (its last script still reaches the
// page) and ends the helper; a helper that dies mid-peep ends the peep, and its last picture goes
// with it.
class TestPeepThroughTheHelper : public QObject {
    Q_OBJECT

private slots:
    void aPeepRunsThroughTheHelper()
    {
        HelperRig rig;
        const Json credentials = rig.rooms().credentialsFor(rig.roomId, rig.userId, QStringLiteral("demo"));
        PeepWebView peep;
        auto starting = TaskTest::start(peep.start(credentials, false));
        auto* page = qobject_cast<HelperMeetingPageHost*>(peep.page());
        QVERIFY(page);
        // Where the waiting screen shows it.
        page->view()->resize(480, 860);
        const qint64 helper = page->helperPid();
        QSignalSpy frames(page, &MeetingPageHost::frameShown);
        QTRY_VERIFY_WITH_TIMEOUT(starting.done(), 60'000);
        QVERIFY(starting.result());
        QVERIFY(peep.sessionActive());

        // The partner joins a moment later: pictures of their video keep coming.
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 15'000);

        auto leaving = TaskTest::start(peep.disconnect());
        rig.f.clock.advance(PeepWebView::kLeaveSettleMs);
        QTRY_VERIFY(leaving.done());
        QVERIFY(!peep.page());
        const QString attendee = QString::fromStdString(credentials["attendee"]["AttendeeId"].get<std::string>());
        QTRY_VERIFY_WITH_TIMEOUT(rig.rooms().hasLeftMeeting(attendee), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!processRuns(helper), 15'000);
    }

    void aHelperThatDiesEndsThePeep()
    {
        HelperRig rig;
        PeepWebView peep;
        auto starting = TaskTest::start(
            peep.start(rig.rooms().credentialsFor(rig.roomId, rig.userId, QStringLiteral("demo")), true));
        auto* page = qobject_cast<HelperMeetingPageHost*>(peep.page());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(starting.done(), 60'000);
        QVERIFY(starting.result());
        QVERIFY(peep.sessionActive());
        QSignalSpy changed(&peep, &PeepWebView::changed);

        ::kill(pid_t(page->helperPid()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!peep.sessionActive(), 10'000);
        // No picture stays: the page, its view and its last frame are gone.
        QTRY_VERIFY(!peep.page());
        QVERIFY(!changed.isEmpty());
    }
};

TALVIO_TEST_MAIN(TestPeepThroughTheHelper)
#include "tst_peep_through_the_helper.moc"
