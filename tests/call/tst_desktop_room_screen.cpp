#include "app/features/call/coach/ai_assistant_button.h"
#include "app/features/call/desktop_room/desktop_chat_history_sheet.h"
#include "app/features/call/desktop_room/desktop_room_features.h"
#include "app/features/call/desktop_room/desktop_room_style.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/in_call/chat_bubble.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/chat_message_list.h"
#include "app/features/call/in_call/in_call_style.h"
#include "app/features/call/in_call/messages_overlay.h"
#include "app/features/call/in_call/photo_button.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/views/call_controls.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/call/views/utility_bar.h"
#include "app/features/call/views/utility_button.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "tests/call/desktop_room_rig.h"
#include "tests/support/test_registration.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

// What the desktop room shows over its meeting and what its controls do.
class TestDesktopRoomScreen : public QObject {
    Q_OBJECT

    static int heartBottom(const DesktopRoomRig& rig)
    {
        return rig.screen->height() - rig.screen->heartColumn()->geometry().bottom() - 1;
    }

    // A click in the middle of a control, on whatever takes it there.
    static void tap(QWidget* control)
    {
        const QPoint middle = control->rect().center();
        QWidget* target = control->childAt(middle) ? control->childAt(middle) : control;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(control, middle));
    }

private slots:
    // Before the join the call's layers are already there over the connecting view, and the end
    // button works.
    void layersOverTheConnectingView()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.screen->connectingView()->isVisible());
        // The page loads beneath the connecting view.
        QWidget* page = rig.page()->view();
        const QWidgetList stack = rig.screen->callView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QVERIFY(stack.indexOf(page) < stack.indexOf(rig.screen->connectingView()));
        for (QWidget* layer : { static_cast<QWidget*>(rig.screen->topBar()),
                 static_cast<QWidget*>(rig.screen->callControls()), static_cast<QWidget*>(rig.screen->utilityBar()),
                 static_cast<QWidget*>(rig.screen->heartColumn()), static_cast<QWidget*>(rig.screen->coachButton()) }) {
            QVERIFY(layer->isVisible());
            QVERIFY(rig.screen->callView()->isAncestorOf(layer));
            QVERIFY(layer->geometry().intersects(rig.screen->connectingView()->geometry()));
        }
        QCOMPARE(rig.screen->topBar()->pillLook().text, QStringLiteral("02:00"));
        QCOMPARE(rig.screen->topBar()->title(), QStringLiteral("Maya"));
        // The heart and end pair: 16 from the right, its bottom 88 up.
        QCOMPARE(rig.screen->width() - rig.screen->heartColumn()->geometry().right() - 1, 16);
        QCOMPARE(heartBottom(rig), 88);

        QVERIFY(rig.join());
        QVERIFY(!rig.screen->connectingView()->isVisible());
        rig.api.clock.advance(3000);
        QCOMPARE(rig.screen->topBar()->pillLook().text, QStringLiteral("01:57"));
    }

    // The heart and end pair rise by 184 with the opened controls, over 350 ms, and come back.
    void heartColumnFollowsTheControls()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        rig.room().toggleControlsExpanded();
        QVERIFY(rig.screen->callControls()->isExpanded());
        rig.api.clock.advance(175);
        QVERIFY(heartBottom(rig) > 88 && heartBottom(rig) < 272);
        rig.api.clock.advance(200);
        QCOMPARE(heartBottom(rig), 272);
        rig.room().toggleControlsExpanded();
        rig.api.clock.advance(400);
        QCOMPARE(heartBottom(rig), 88);
    }

    // In a window as narrow as the app opens, the utility bar leaves the controls' chevron free:
    // a click on the chevron opens the controls.
    void chevronReachableInANarrowWindow()
    {
        DesktopRoomRig rig;
        rig.root.navigator.resize(480, 900);
        QVERIFY(rig.join());
        QWidget* controls = rig.screen->callControls();
        const QRect bar = rig.screen->utilityBar()->childrenRect().translated(rig.screen->utilityBar()->pos());
        const QPoint chevron(controls->geometry().center().x(), controls->geometry().bottom() - 30);
        QVERIFY2(!bar.contains(chevron), "the utility bar covers the chevron");
        QWidget* target = rig.screen->callView()->childAt(chevron);
        QVERIFY(target && controls->isAncestorOf(target));
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(rig.screen->callView(), chevron));
        QVERIFY(rig.room().controlsExpanded());
    }

    // The camera and microphone toggles tell the page what they now are.
    void toggles()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        rig.scripts.clear();
        rig.room().toggleCamera();
        rig.room().toggleCamera();
        rig.room().toggleMute();
        QCOMPARE(rig.scripts,
            QStringList({ QStringLiteral("toggleVideo(true)"), QStringLiteral("toggleVideo(false)"),
                QStringLiteral("toggleAudio(true)") }));
        QVERIFY(!rig.room().isVideoOff());
        QVERIFY(rig.room().isMuted());
    }

    // The chat button's long press opens the history as it is now, and clears the badge.
    void chatHistorySheet_data()
    {
        QTest::addColumn<QStringList>("senders");
        QTest::addColumn<QList<bool>>("own");
        QTest::newRow("empty") << QStringList() << QList<bool>();
        QTest::newRow("both sides") << QStringList { "Maya", "You" } << QList<bool> { false, true };
        QTest::newRow("own only") << QStringList { "You", "You" } << QList<bool> { true, true };
    }

    void chatHistorySheet()
    {
        QFETCH(QStringList, senders);
        QFETCH(QList<bool>, own);
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        ChatFeature& chat = rig.screen->features()->chat();
        for (const QString& sender : senders) {
            if (sender == QLatin1String("You")) {
                chat.setInput(QStringLiteral("from me"));
                chat.sendChatMessage();
            } else {
                rig.receive(QStringLiteral("chat"), { { "text", "from Maya" } });
            }
        }
        chat.unreadCount = 3;
        rig.screen->showChatHistory();
        auto* sheet = qobject_cast<DesktopChatHistorySheet*>(rig.root.navigator.topRoute()->widget());
        QVERIFY(sheet);
        QCOMPARE(chat.unreadCount, 0);
        QCOMPARE(sheet->showsEmptyText(), senders.isEmpty());
        QCOMPARE(sheet->heightFraction(), 0.6);
        QCOMPARE(sheet->bubbles().size(), own.size());
        for (int i = 0; i < own.size(); ++i)
            QCOMPARE(sheet->bubbles().at(i).second, own.at(i));
        // What arrives later is not added.
        rig.receive(QStringLiteral("chat"), { { "text", "later" } });
        QCOMPARE(sheet->records().size(), senders.size());
    }

    // A long message, one's own or the partner's, reads whole in the sheet: every line of it lies inside its
    // bubble, and the list scrolls to what the sheet cannot hold.
    void chatHistorySheetShowsLongMessagesWhole()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        ChatFeature& chat = rig.screen->features()->chat();
        const QString longText
            = QStringLiteral("a rather long line about the weather and the week ahead ").repeated(8).trimmed();
        rig.receive(QStringLiteral("chat"), { { "text", longText.toStdString() } });
        chat.setInput(longText);
        chat.sendChatMessage();
        rig.screen->showChatHistory();
        auto* sheet = qobject_cast<DesktopChatHistorySheet*>(rig.root.navigator.topRoute()->widget());
        QVERIFY(sheet);
        QVERIFY(rig.runUntil([&] { return sheet->isVisible() && sheet->bubbles().first().first->width() > 0; }));
        rig.runFor(400);
        QCOMPARE(sheet->bubbles().size(), 2);
        for (const auto& [bubble, own] : sheet->bubbles()) {
            QLabel* text = bubble->findChildren<QLabel*>().last();
            QCOMPARE(text->text(), longText);
            QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                qPrintable(QStringLiteral("%1 bubble: text %2 high, needs %3")
                               .arg(own ? "own" : "partner")
                               .arg(text->height())
                               .arg(text->heightForWidth(text->width()))));
            QVERIFY(bubble->rect().contains(text->geometry()));
        }
    }

    // The chat button flips the overlay and clears the badge when it opens it.
    void chatButton()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        rig.receive(QStringLiteral("chat"), { { "text", "hello" } });
        ChatFeature& chat = rig.screen->features()->chat();
        chat.unreadCount = 2;
        tap(rig.screen->utilityBar()->chatButton());
        QVERIFY(chat.showMessages);
        QCOMPARE(chat.unreadCount, 0);
        QVERIFY(rig.screen->messagesOverlay()->isVisible());
        tap(rig.screen->utilityBar()->chatButton());
        QVERIFY(!chat.showMessages);
        QVERIFY(!rig.screen->messagesOverlay()->isVisible());
    }

    // The open chat panel is at most 200 pixels tall: its header and its input row stay whole,
    // and its last two messages, of two lines each, scroll between them; the list runs to its end,
    // where the newest message shows whole, and the one before is a scroll away.
    void chatPanelShowsItsLastTwoMessages()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        rig.screen->resize(480, 860);
        ChatFeature& chat = rig.screen->features()->chat();
        tap(rig.screen->utilityBar()->chatButton());
        rig.receive(
            QStringLiteral("chat"), { { "text", "Hey! Where are you calling from today, and is it sunny there?" } });
        chat.setInput(QStringLiteral("Lisbon, and yes: sunny enough to sit by the river all afternoon."));
        chat.sendChatMessage();
        QCoreApplication::sendPostedEvents();
        rig.api.clock.advance(ChatMessageList::kScrollMs + 100);
        QCoreApplication::sendPostedEvents();
        MessagesOverlay* panel = rig.screen->messagesOverlay();
        QVERIFY2(panel->height() <= 200, qPrintable(QString::number(panel->height())));
        // Its bottom where the column's is.
        QCOMPARE(panel->geometry().bottom() + 1,
            rig.screen->callView()->height() - DesktopRoomStyle::standard().chatColumnBottom);
        auto* list = panel->findChild<ChatMessageList*>();
        QVERIFY(list);
        QCOMPARE(list->rowCount(), MessagesOverlay::kLastRecords);
        auto* field = panel->findChild<QLineEdit*>();
        QVERIFY(field);
        const QRect listBox(list->mapTo(panel, QPoint(0, 0)), list->size());
        QVERIFY(panel->rect().contains(field->geometry()));
        QVERIFY(listBox.top() > 0 && listBox.bottom() < field->geometry().top());
        // The rows made last (those they replaced go later).
        const QList<ChatBubble*> bubbles = list->widget()->findChildren<ChatBubble*>();
        QVERIFY(bubbles.size() >= MessagesOverlay::kLastRecords);
        const QList<ChatBubble*> shown = bubbles.mid(bubbles.size() - MessagesOverlay::kLastRecords);
        const auto inView = [list](ChatBubble* bubble) {
            return list->viewport()->rect().contains(
                QRect(bubble->mapTo(list->viewport(), QPoint(0, 0)), bubble->size()));
        };
        QVERIFY(inView(shown.last()));
        list->verticalScrollBar()->setValue(0);
        QVERIFY(list->viewport()->rect().contains(shown.first()->mapTo(list->viewport(), QPoint(0, 0))));
    }

    // The camera button is active only once photos are approved. Asking shows at once with the
    // notice, but the button stays plain until the answer; a second tap asks nothing more. The
    // orange of an ask that is out shows only on an active button: an approved user's own ask.
    void photoButtonIsActiveOnlyWhenApproved_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("orange");
        QTest::newRow("asked, unanswered") << QStringList { "tap" } << false << false;
        QTest::newRow("asked, declined") << QStringList { "tap", "no" } << false << false;
        QTest::newRow("asked, approved") << QStringList { "tap", "yes" } << true << false;
        QTest::newRow("the partner asks") << QStringList { "request" } << false << false;
        QTest::newRow("the partner's ask approved") << QStringList { "request", "approve" } << true << false;
        QTest::newRow("both ask, this side approves") << QStringList { "tap", "request", "approve" } << true << true;
    }
    void photoButtonIsActiveOnlyWhenApproved()
    {
        QFETCH(QStringList, steps);
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        PhotoFeature& photo = rig.screen->features()->photo();
        const auto camera = [&] { return rig.screen->utilityBar()->findChild<PhotoButton*>()->button(); };
        QVERIFY(!camera()->isActive());
        for (const QString& step : steps) {
            if (step == u"tap") {
                tap(camera());
                QVERIFY(rig.screen->notice()->isVisible());
                QCOMPARE(rig.screen->notice()->text(), QStringLiteral("Photo request sent to your match"));
                QVERIFY(rig.runUntil([&] { return rig.sentOfType("photoRequest").size() == 1; }));
                // A second tap asks nothing more.
                tap(camera());
                rig.runFor(100);
                QCOMPARE(rig.sentOfType("photoRequest").size(), 1);
            } else if (step == u"yes" || step == u"no") {
                rig.receive(QStringLiteral("photoResponse"), { { "approved", step == u"yes" } });
            } else if (step == u"request") {
                rig.receive(QStringLiteral("photoRequest"));
            } else {
                photo.approvePhotoRequest();
            }
        }
        rig.runFor(400);
        QTEST(camera()->isActive(), "active");
        const QImage drawn = camera()->grab().toImage();
        const QColor orange = InCallStyle::standard().pendingIcon;
        bool drawnOrange = false;
        for (int y = 0; y < drawn.height() && !drawnOrange; ++y)
            for (int x = 0; x < drawn.width() && !drawnOrange; ++x)
                drawnOrange = drawn.pixelColor(x, y).rgb() == orange.rgb();
        QTEST(drawnOrange, "orange");
    }

    // Disposal: the page leaves the meeting, the backend room is not left.
    void disposalLeavesOnlyThePage()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        rig.scripts.clear();
        rig.root.navigator.removeRoute(rig.screen);
        QVERIFY(rig.runUntil([&] { return !rig.screen && !rig.pages->host; }));
        QCOMPARE(rig.scripts, QStringList({ QStringLiteral("leaveMeeting()") }));
        rig.runFor(500);
        QVERIFY(rig.api.server.requestsTo(QStringLiteral("/video/room/leave")).isEmpty());
    }
};

TALVIO_TEST_MAIN(TestDesktopRoomScreen)
#include "tst_desktop_room_screen.moc"
