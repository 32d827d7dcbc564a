#include "app/api/base_api_service.h"
#include "app/core/design/styled_text.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/coins/credits_wallet_screen.h"
#include "app/features/coins/credits_wallet_view.h"
#include "app/features/profile/me/me_hero_card.h"
#include "app/features/profile/me/me_screen.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/dm_message_delegate.h"
#include "app/features/social/dm_message_list_view.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/inbox/compose_recipient_list_view.h"
#include "app/features/social/inbox/compose_recipient_picker.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_screen.h"
#include "app/services/api/dm_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "app/services/messaging/dm_outbox.h"
#include "app/utils/preferences.h"
#include "tests/faults/fault_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/messaging_socket_area.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

const QString kMaya = QString::fromLatin1(DmArea::kSeedPartner);

// The app's fault tests: the backend hangs, refuses connections, refuses tokens or drops the
// messaging sockets, and what the user sees must stay true.
class Faults : public FaultRig {
public:
    // The conversation with Maya, opened live on the root navigator.
    DmChatScreen* openMaya()
    {
        const auto channels = TaskTest::waitForTask(DMService::instance().getChannels(token));
        DmChatScreen::Args args;
        for (const DMChannel& channel : channels.data()->channels) {
            if (!channel.isGroupChat && channel.participants.size() == 1
                && channel.participants.constFirst().userId == kMaya) {
                args.channelId = channel.channelId;
                args.channelArn = channel.channelArn;
            }
        }
        args.contactName = QStringLiteral("Maya");
        args.recipientUserId = kMaya;
        chat = new DmChatScreen(args);
        root->navigator.push(chat);
        if (!settle([this] { return !chat->controller()->isLoading(); }))
            throw std::runtime_error("the conversation did not load");
        return chat;
    }
    // Compose over the open inbox, as its new-message button opens it.
    ComposeRecipientPicker* openCompose()
    {
        WidgetTest::click(inbox->newMessageButton());
        if (!settle([this] { return topCompose() != nullptr; }))
            return nullptr;
        return topCompose();
    }
    ComposeRecipientPicker* topCompose() const
    {
        const NavigatorRoute* top = root->navigator.topRoute();
        return top ? qobject_cast<ComposeRecipientPicker*>(top->widget()) : nullptr;
    }
    DmMessageModel& model() { return *chat->controller()->model(); }
    void type(const QString& text)
    {
        chat->input()->setText(text);
        QTest::keyClick(chat->input(), Qt::Key_Return);
    }
    // The listed messages whose content is text, with their states.
    QList<DMMessageStatus> listed(const QString& text)
    {
        QList<DMMessageStatus> states;
        for (const DMMessage& m : model().messages()) {
            if (m.content == text)
                states << m.status;
        }
        return states;
    }
    // What the backend holds of the conversation: the contents, oldest first.
    QStringList stored()
    {
        const auto page = TaskTest::waitForTask(DMService::instance().getMessages(chatChannel(), token));
        QStringList contents;
        for (const DMMessage& m : page.data()->messages)
            contents.prepend(m.content);
        return contents;
    }
    QString chatChannel() const { return chat->controller()->channelId(); }
    int posts() { return int(backend->server().requestsTo("/dm/channel/{channelId}/message", "POST").size()); }

    DMInboxScreen* openInbox()
    {
        inbox = new DMInboxScreen({}, true);
        root->navigator.push(inbox);
        if (!settle([this] { return inbox->controller()->hasChannels(); }))
            throw std::runtime_error("the inbox did not load");
        return inbox;
    }
    std::optional<DMChannel> mayaRow()
    {
        for (const DMChannel& channel : inbox->controller()->channels()) {
            if (!channel.isGroupChat && !channel.participants.isEmpty()
                && channel.participants.constFirst().userId == kMaya)
                return channel;
        }
        return std::nullopt;
    }

    QPointer<DmChatScreen> chat;
    QPointer<DMInboxScreen> inbox;
};

// Whether a text shown on page starts with prefix.
bool showsTextStartingWith(QWidget* page, const QString& prefix)
{
    for (StyledText* text : page->findChildren<StyledText*>()) {
        if (text->isVisibleTo(page) && text->text().startsWith(prefix))
            return true;
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->isVisibleTo(page) && label->text().startsWith(prefix))
            return true;
    }
    return false;
}

QString lostOrFailed(const QString& fault)
{
    return fault == "hang" ? QStringLiteral("Request timed out. Please try again.")
                           : QStringLiteral("Network connection issue. Please check your internet.");
}

} // namespace

class TestAppFaults : public QObject {
    Q_OBJECT

private slots:
    // The backend hangs for 46 s while a message is sent. The request core sends it once: after
    // its 15 s time-out the bubble says "Not sent · Tap to retry", and nothing is sent again by
    // itself, for the backend may have it. Awake again, the backend stores that one POST; Maya's
    // reply comes live and fetches nothing, and the next load of the conversation shows the stored
    // message in the failed bubble's place, once.
    void aTimedOutSendIsPostedOnce()
    {
        Faults t;
        t.openMaya();
        // The conversation's live connection is up before the backend hangs: Maya's reply comes
        // through it.
        QVERIFY(t.settle([] { return ChimeMessagingService::instance().isConnected(); }));
        const int before = int(t.stored().size());
        t.faults().hang(46'000);
        t.type(QStringLiteral("Are you there?"));
        QCOMPARE(t.listed("Are you there?"), QList<DMMessageStatus> { DMMessageStatus::sending });
        QCOMPARE(t.chat->input()->text(), QString());

        const qint64 sent = t.f.clock.monotonicMs();
        QVERIFY(t.settle([&] { return t.listed("Are you there?") == QList { DMMessageStatus::failed }; }));
        QVERIFY(t.f.clock.monotonicMs() - sent <= BaseApiService::kAttemptTimeoutMs + 200);
        const int row
            = t.model().rowOf(DmOutbox::pendingId(DmOutbox::instance().entries(t.chatChannel()).constFirst().clientId));
        DmMessageListView* list = t.chat->listView();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const DmRowLayout layout = t.chat->delegate()->layout(t.model(), row, list->visualRect(t.model().index(row)));
        QVERIFY(!layout.statusRect.isNull());
        QCOMPARE(QString::fromUtf8(DmMessageDelegate::kFailedText), QStringLiteral("Not sent · Tap to retry"));

        // The backend wakes and stores the one POST it took; nothing more is sent.
        QVERIFY(t.settle([&] { return t.posts() == 1; }, 60'000));
        QVERIFY(t.settle([&] { return t.model().messages().constLast().senderId == kMaya; }));
        t.f.clock.advance(DmArea::kPartnerReplyMs * 3);
        QCOMPARE(t.posts(), 1);
        QCOMPARE(t.listed("Are you there?"), QList { DMMessageStatus::failed });
        const QStringList stored = t.stored();
        QCOMPARE(stored.size(), before + 2);
        QCOMPARE(stored.count("Are you there?"), 1);

        t.root->navigator.pop();
        QVERIFY(WidgetTest::waitFor([&] { return !t.chat; }));
        t.openMaya();
        QCOMPARE(t.listed("Are you there?"), QList { DMMessageStatus::sent });
        QCOMPARE(t.posts(), 1);
    }

    // While the backend refuses connections every attempt fails: the bubble says so with its
    // retry control and keeps the text, also when the conversation was closed on the way. Back
    // online, the retry stores it once.
    void aFailedSendKeepsItsTextForARetry()
    {
        Faults t;
        t.openMaya();
        const QString channel = t.chatChannel();
        t.faults().refuse(60'000);
        t.type(QStringLiteral("Still there?"));
        QCOMPARE(t.listed("Still there?"), QList<DMMessageStatus> { DMMessageStatus::sending });
        // Closed before the attempts end: the outbox goes on with the send.
        t.root->navigator.pop();
        QVERIFY(WidgetTest::waitFor([&] { return !t.chat; }));
        QVERIFY(t.settle([&] {
            const auto entries = DmOutbox::instance().entries(channel);
            return entries.size() == 1 && entries.constFirst().state == DmOutbox::State::failed;
        }));

        t.f.clock.advance(60'000);
        t.openMaya();
        QCOMPARE(t.listed("Still there?"), QList<DMMessageStatus> { DMMessageStatus::failed });
        // Its status line is the retry control.
        const int row
            = t.model().rowOf(DmOutbox::pendingId(DmOutbox::instance().entries(channel).constFirst().clientId));
        DmMessageListView* list = t.chat->listView();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const QRect rect = list->visualRect(t.model().index(row));
        const DmRowLayout layout = t.chat->delegate()->layout(t.model(), row, rect);
        QVERIFY(!layout.statusRect.isNull());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, layout.statusRect.center());
        QCOMPARE(t.listed("Still there?"), QList<DMMessageStatus> { DMMessageStatus::sending });
        QVERIFY(t.settle([&] { return t.listed("Still there?") == QList { DMMessageStatus::sent }; }));
        QCOMPARE(t.stored().count("Still there?"), 1);
    }

    // The backend goes away for 90 s: the socket tries again, its waits capped at 30 s, and is
    // back within 30 s of the backend's return; what Maya wrote meanwhile shows once, and a later
    // message arrives live, once.
    void theSocketComesBackAfterAnOutage()
    {
        Faults t;
        t.openMaya();
        QVERIFY(t.settle([] { return ChimeMessagingService::instance().isConnected(); }));
        const qint64 start = t.f.clock.monotonicMs();
        t.faults().refuse(90'000);
        QVERIFY(t.settle([] { return !ChimeMessagingService::instance().isConnected(); }, 1000));
        t.area<DmArea>().postDirect(kMaya, t.myId, QStringLiteral("Written while you were away"));
        QVERIFY(t.settle([&] { return t.f.clock.monotonicMs() - start >= 90'000; }));
        QVERIFY(!ChimeMessagingService::instance().isConnected());
        QVERIFY(t.settle([] { return ChimeMessagingService::instance().isConnected(); },
            ChimeMessagingService::kMaxReconnectDelayMs + 1000));
        QVERIFY(t.settle([&] { return t.listed("Written while you were away").size() == 1; }, 5000));
        // A later message arrives live, once.
        t.area<DmArea>().postDirect(kMaya, t.myId, QStringLiteral("And now live"));
        QVERIFY(t.settle([&] { return t.listed("And now live").size() == 1; }, 5000));
        t.f.clock.advance(5000);
        QCOMPARE(t.listed("Written while you were away").size(), 1);
        QCOMPARE(t.listed("And now live").size(), 1);
    }

    // Tokens the backend no longer takes: refreshed once through the sign-in service, and the
    // inbox, the profile and the wallet load as if nothing happened. After a restart the sign-in
    // service refuses the refresh too: the session is over, and the sign-in screen comes once,
    // whatever number of pages found it out.
    void aRefusedTokenIsRefreshedOrEndsTheSessionOnce_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("tokens refused: refreshed") << false;
        QTest::newRow("backend restarted: signed out once") << true;
    }
    void aRefusedTokenIsRefreshedOrEndsTheSessionOnce()
    {
        QFETCH(bool, restart);
        Faults t;
        t.openInbox();
        auto* me = new MeScreen([] {});
        t.root->navigator.push(me);
        QVERIFY(t.settle([&] { return me->controller().loadsFinished() == 1; }));
        const int friends = me->controller().friendCount();
        QVERIFY(friends > 0);
        auto* wallet = new CreditsWalletScreen;
        t.root->navigator.push(wallet);
        QVERIFY(t.settle([&] { return !wallet->view()->isShowingSpinner(); }));
        QPointer<DMInboxScreen> inbox = t.inbox;
        QPointer<MeScreen> meAlive = me;

        if (restart)
            t.restartBackend();
        else
            t.faults().refuseTokens();
        LogCapture log;
        inbox->controller()->loadChannels();
        me->controller().loadUserData();
        QVERIFY(t.settle([&] { return !inbox || !inbox->controller()->isRefreshing(); }, 80'000));

        if (!restart) {
            QCOMPARE(t.sessionLost->size(), 0);
            QVERIFY(!inbox->controller()->refreshError());
            QVERIFY(t.settle([&] { return me->controller().loadsFinished() == 2; }));
            QVERIFY(log.linesStartingWith(QStringLiteral("Error loading friend data: ")).isEmpty());
            QCOMPARE(me->controller().friendCount(), friends);
            QVERIFY(TaskTest::waitForTask(UserSession::instance().token()) != t.token);
            return;
        }
        QVERIFY(t.settle([&] { return !meAlive && !inbox; }, 5000));
        const QPointer<UnifiedAuthScreen> signIn = qobject_cast<UnifiedAuthScreen*>(t.root->navigator.currentScreen());
        QVERIFY(signIn);
        QCOMPARE(t.root->navigator.depth(), 1);
        // Nothing follows: not a second sign-in screen, nor a check of the session just lost. (Not
        // painted meanwhile: the sign-in screen's backdrop animates on the clock.)
        t.root->navigator.hide();
        QVERIFY(!t.settle([&] { return t.root->navigator.currentScreen() != signIn.data(); }, 3000, 500));
        QCOMPARE(t.sessionLost->size(), 1);
        QVERIFY(!UserSession::instance().heldToken());
    }

    // Pages that had loaded keep what they show when the backend stops answering, or refuses
    // connections, and say why beside it; pages that never loaded say why instead of showing
    // nothing ("No contacts yet", a network client's error). The profile page alone shows its
    // counters as they stand, zero before any count came, and no line.
    void pagesKeepTheirDataAndShowTheError_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("page");
        for (const char* fault : { "refuse", "hang" }) {
            for (const char* page : { "inbox", "compose", "profile", "wallet" })
                QTest::addRow("%s, %s", fault, page) << fault << page;
        }
    }
    void pagesKeepTheirDataAndShowTheError()
    {
        QFETCH(QString, fault);
        QFETCH(QString, page);
        Faults t;
        // Longer than any page's requests take to give up (the inbox's start: three calls of
        // four 15 s attempts each).
        const qint64 outage = 400'000;
        // Nothing answers meanwhile: the clock may move a second at a time.
        const qint64 quietStepMs = 1000;
        const auto breakBackend = [&] {
            if (fault == "hang")
                t.faults().hang(outage);
            else
                t.faults().refuse(outage);
        };
        const QString reason = lostOrFailed(fault);

        if (page == "inbox") {
            t.openInbox();
            const int rows = int(t.inbox->controller()->channels().size());
            breakBackend();
            t.inbox->controller()->loadChannels();
            QVERIFY(t.settle([&] { return t.inbox->controller()->refreshError().has_value(); }, outage, quietStepMs));
            QCOMPARE(t.inbox->controller()->channels().size(), rows);
            QCOMPARE(t.inbox->controller()->view(), DMInboxController::View::channels);
            QVERIFY(t.inbox->refreshErrorLabel()->isVisibleTo(t.inbox));
            QCOMPARE(t.inbox->refreshErrorLabel()->text(), "Couldn't refresh conversations. " + reason);
        } else if (page == "compose") {
            breakBackend();
            t.inbox = new DMInboxScreen({}, true);
            t.root->navigator.push(t.inbox);
            QVERIFY(t.settle([&] { return t.inbox->controller()->friendsError().has_value(); }, outage, quietStepMs));
            // The sheet has the compose texts only; the inbox beneath says why it holds nothing.
            ComposeRecipientPicker* picker = t.openCompose();
            QVERIFY(picker);
            QCOMPARE(picker->list()->emptyText(), QStringLiteral("No contacts yet"));
            QVERIFY(t.inbox->controller()->loadFailed());
        } else if (page == "profile") {
            breakBackend();
            auto* me = new MeScreen([] {});
            t.root->navigator.push(me);
            QVERIFY(t.settle([&] { return me->controller().loadsFinished() == 1; }, outage, quietStepMs));
            QCOMPARE(me->controller().friendCount(), 0);
            QCOMPARE(me->heroCard()->friendsPill()->text(), QStringLiteral("0 Friends"));
            QCOMPARE(me->heroCard()->introsPill()->text(), QStringLiteral("0 Intros"));
            QVERIFY(!showsTextStartingWith(me, QStringLiteral("Couldn't refresh")));
        } else {
            breakBackend();
            auto* wallet = new CreditsWalletScreen;
            t.root->navigator.push(wallet);
            QVERIFY(t.settle([&] { return !wallet->view()->errorText().isEmpty(); }, outage, quietStepMs));
            // The wallet shows the error as it prints itself.
            QCOMPARE(wallet->view()->errorText(),
                fault == "hang" ? QStringLiteral("TimeoutException: No response within 60000 ms")
                                : QStringLiteral("SocketException: Connection refused"));
        }
    }

    // The profile with the backend out of reach: the count of intros kept here stands, and with
    // none kept the pill shows 0; nothing is said beside the figures.
    void theProfileOfflineKeepsItsLastFigures_data()
    {
        // The count kept under the user's key; -1 for none.
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("intros");
        QTest::newRow("none kept, no answer: 0") << -1 << "0 Intros";
        QTest::newRow("one kept") << 1 << "1 Intros";
        QTest::newRow("none counted yet") << 0 << "0 Intros";
    }
    void theProfileOfflineKeepsItsLastFigures()
    {
        QFETCH(int, kept);
        QFETCH(QString, intros);
        Faults t;
        if (kept >= 0)
            Preferences::instance().setInt("successful_connects_" + t.myId, kept);
        t.faults().refuse(400'000);
        auto* me = new MeScreen([] {});
        t.root->navigator.push(me);
        QVERIFY(t.settle([&] { return me->controller().loadsFinished() == 1; }, 400'000, 1000));
        QCOMPARE(me->heroCard()->introsPill()->text(), intros);
        QCOMPARE(me->heroCard()->friendsPill()->text(), QStringLiteral("0 Friends"));
        QVERIFY(!showsTextStartingWith(me, QStringLiteral("Couldn't refresh")));
    }

    // Compose opened before the friends came (the backend hangs on the inbox's first calls)
    // says "No contacts yet"; opened again once they came, it offers them.
    void composeBeforeTheFriendsComeOffersThemLater()
    {
        Faults t;
        t.faults().hang(60'000);
        t.inbox = new DMInboxScreen({}, true);
        t.root->navigator.push(t.inbox);
        t.f.clock.advance(5000);
        const DMInboxController& inbox = *t.inbox->controller();
        QVERIFY(inbox.friends().isEmpty());
        ComposeRecipientPicker* early = t.openCompose();
        QVERIFY(early);
        QCOMPARE(early->list()->emptyText(), QStringLiteral("No contacts yet"));
        t.root->navigator.pop();
        QVERIFY(t.settle([&] { return !inbox.friends().isEmpty(); }, 300'000));
        ComposeRecipientPicker* later = t.openCompose();
        QVERIFY(later);
        QVERIFY(!later->list()->rows().isEmpty());
    }

    // Maya answers while her conversation is open: shown there as it comes, with no request
    // after it, so the backend still counts it unread and the inbox shows its badge when the
    // conversation closes. Opening the conversation loads it, which the backend counts as read.
    void aMessageShownLiveAsksNothingMore()
    {
        Faults t;
        t.openInbox();
        const auto openMayaRow = [&t] {
            const QList<DMChannel> rows = t.inbox->controller()->visibleChannels();
            const auto maya = std::find_if(rows.begin(), rows.end(), [](const DMChannel& c) {
                return !c.participants.isEmpty() && c.participants.constFirst().userId == kMaya;
            });
            if (maya == rows.end())
                return false;
            t.inbox->controller()->openRow(int(maya - rows.begin()));
            t.chat = qobject_cast<DmChatScreen*>(t.root->navigator.currentScreen());
            return t.chat && t.settle([&t] { return !t.chat->controller()->isLoading(); });
        };
        QVERIFY(openMayaRow());
        const auto pages
            = [&] { return t.backend->server().requestsTo("/dm/channel/{channelId}/messages", "GET").size(); };
        const qsizetype before = pages();
        t.type(QStringLiteral("Hi Maya"));
        QVERIFY(t.settle([&] { return t.model().messages().constLast().senderId == kMaya; }));
        t.f.clock.advance(5000);
        QCOMPARE(pages(), before);
        t.root->navigator.pop();
        QVERIFY(t.settle([&] { return !t.chat && !t.inbox->controller()->isRefreshing(); }, 5000));
        QCOMPARE(t.mayaRow()->unreadCount, 1);

        QVERIFY(openMayaRow());
        QCOMPARE(pages(), before + 1);
        t.root->navigator.pop();
        QVERIFY(t.settle([&] { return !t.chat && !t.inbox->controller()->isRefreshing(); }, 5000));
        QCOMPARE(t.mayaRow()->unreadCount, 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestAppFaults)
#include "tst_app_faults.moc"
