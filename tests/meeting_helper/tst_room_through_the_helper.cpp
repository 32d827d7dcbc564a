#include "app/core/async/exit_guard.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/features/call/desktop_room/desktop_room_features.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/main/app_routes.h"
#include "host/plugins/helper_meeting_page_host.h"
#include "tests/meeting_helper/helper_rig.h"
#include "tests/support/test_registration.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The desktop room as users have it: its meeting page in the meeting helper, drawn off screen and
// shown in the room by its frames, against the fake backend. The partner is seen and chats back;
// ending the call with the end button, or by closing the window (the program's quit), leaves the
// backend room once and the meeting too (the page's last scripts still reach it), and the helper
// ends with the page.
class TestRoomThroughTheHelper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }

    void aCallRunsThroughTheHelper_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("the end button") << false;
        QTest::newRow("a closed window") << true;
    }
    void aCallRunsThroughTheHelper()
    {
        QFETCH(bool, closeWindow);
        HelperRig rig;
        // The program's window: it goes once closed.
        QPointer<Navigator> window = new Navigator;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setNavigatorKey(AppNavigator::navigatorKey());
        AppRoutes::install(*window);
        window->resize(480, 860);
        window->push(new QLabel(QStringLiteral("home")));
        auto* screen = new DesktopVideoRoomScreen(
            rig.roomId, rig.token, QStringLiteral("partner-maya"), QStringLiteral("Maya"), false, false);
        QPointer<DesktopVideoRoomScreen> room(screen);
        window->push(screen);
        window->show();
        DesktopVideoRoomController& call = *screen->controller();
        auto* page = qobject_cast<HelperMeetingPageHost*>(call.page());
        QVERIFY(page);
        QVERIFY(page->drawsFrames());
        const qint64 helper = page->helperPid();
        QVERIFY(processRuns(helper));

        QTRY_VERIFY_WITH_TIMEOUT(call.isInCall(), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(call.partnerJoined(), 15'000);
        const QString attendee = call.localAttendeeId().value_or(QString());
        QVERIFY(!attendee.isEmpty());

        // The partner's video reaches the room's view, frame after frame.
        QSignalSpy frames(page, &MeetingPageHost::frameShown);
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 15'000);
        const QImage shown = page->view()->grab().toImage();
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 4);
        QVERIFY2(middle.lightness() > 20, qPrintable(middle.name()));

        // A chat both ways: the partner answers.
        page->runJavaScript(QStringLiteral("ChimeStandIn.partnerReplyMs = 200;"));
        ChatFeature& chat = screen->features()->chat();
        chat.setInput(QStringLiteral("Hi Maya, it's 'me' \\ here"));
        chat.sendChatMessage();
        QTRY_COMPARE_WITH_TIMEOUT(chat.messages().size(), 2, 15'000);
        QCOMPARE(chat.messages().at(0).text, QStringLiteral("Hi Maya, it's 'me' \\ here"));
        QCOMPARE(chat.messages().at(1).sender, QStringLiteral("Maya"));

        if (closeWindow) {
            window->close();
            // Should something hang, the program's bound ends the wait.
            QTimer failsafe;
            QObject::connect(&failsafe, &QTimer::timeout, [&] { rig.f.clock.advance(ExitGuard::kDrainMs); });
            failsafe.start(20'000);
            QVERIFY(ExitGuard::instance().leaveAndDrain());
            QVERIFY(!window);
        } else {
            StandaloneReactionButton* column = screen->heartColumn();
            const QPoint atEnd = column->endRect().center().toPoint();
            QWidget* end = column->childAt(atEnd) ? column->childAt(atEnd) : column;
            QTest::mouseClick(end, Qt::LeftButton, {}, end->mapFrom(column, atEnd));
            QTRY_VERIFY(!room);
            QVERIFY(qobject_cast<VideoCallResultsScreen*>(window->currentScreen()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.rooms().hasLeftMeeting(attendee), 10'000);
        QCOMPARE(rig.roomLeaves(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!processRuns(helper), 15'000);
        QCOMPARE(rig.roomLeaves(), 1);
        delete window.data();
    }
};

TALVIO_TEST_MAIN(TestRoomThroughTheHelper)
#include "tst_room_through_the_helper.moc"
