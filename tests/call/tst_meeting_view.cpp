#include "app/features/call/meeting_view/meeting_view.h"
#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// A meeting the local attendee "me" joined with the fake client registered.
struct MeetingViewRig {
    VirtualClock clock;
    FakeMeetingClient* meeting;

    MeetingViewRig()
    {
        auto plugin = std::make_unique<FakeMeetingClient>();
        meeting = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        MeetingJoinInfo info;
        info.attendee.attendeeId = QStringLiteral("me");
        meeting->configure(info);
    }
    ~MeetingViewRig()
    {
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingClientPlugin::kChannel));
    }

    void put(const QString& attendeeId, std::optional<int> tile)
    {
        meeting->putAttendee(MeetingAttendee { .attendeeId = attendeeId,
            .externalUserId = attendeeId,
            .isMuted = false,
            .isVideoOn = tile.has_value(),
            .videoTileId = tile,
            .joinedAt = {} });
    }
};

} // namespace

// The meeting view shows one live video of the meeting and follows the attendees to it.
class TestMeetingView : public QObject {
    Q_OBJECT

private slots:
    void showsThePartnersOrTheOwnVideo()
    {
        MeetingViewRig rig;
        MeetingView partner;
        MeetingView own(MeetingView::Shows::own);
        QCOMPARE(partner.shownTile(), std::nullopt);

        // The first remote attendee with live video, in the meeting's order.
        rig.put(QStringLiteral("a-quiet"), std::nullopt);
        rig.put(QStringLiteral("a-maya"), 7);
        QCOMPARE(partner.shownTile(), std::optional<int>(7));
        QVERIFY(rig.meeting->boundTiles.contains(7));
        QCOMPARE(own.shownTile(), std::nullopt);
        rig.put(QStringLiteral("me"), 3);
        QCOMPARE(own.shownTile(), std::optional<int>(3));
        QCOMPARE(partner.shownTile(), std::optional<int>(7));

        // The partner's camera goes off: nothing live to show.
        rig.put(QStringLiteral("a-maya"), std::nullopt);
        QCOMPARE(partner.shownTile(), std::nullopt);
    }

    void fitsThePictureInsideTheView()
    {
        MeetingViewRig rig;
        rig.put(QStringLiteral("a-maya"), 7);
        MeetingView view;
        view.resize(400, 400);
        view.videoView()->showFrame(QImage(640, 480, QImage::Format_RGB32));
        QCOMPARE(view.videoView()->geometry(), QRect(0, 50, 400, 300));
    }
};

TALVIO_TEST_MAIN(TestMeetingView)
#include "tst_meeting_view.moc"
