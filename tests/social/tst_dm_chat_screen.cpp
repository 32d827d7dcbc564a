#include "app/config/env_config.h"
#include "app/config/feature_flags.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/session/user_session.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_chat_style.h"
#include "app/features/social/dm_conversation_menu.h"
#include "app/features/social/dm_conversation_rules.h"
#include "app/features/social/dm_message_delegate.h"
#include "app/features/social/dm_message_list_view.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/dm_message_overlay.h"
#include "app/services/api/dm_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "app/services/messaging/dm_outbox.h"
#include "tests/social/social_backend.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fault_area.h"
#include "tools/fake-backend/messaging_socket_area.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

namespace {

// The fake backend with the demo user signed in, and the user's conversation with Maya open on
// the root navigator.
class Conversation : public SocialBackend {
public:
    Conversation()
    {
        const auto channels = TaskTest::waitForTask(DMService::instance().getChannels(token));
        for (const DMChannel& channel : channels.data()->channels) {
            for (const DMParticipant& p : channel.participants) {
                if (p.userId == QLatin1String(DmArea::kSeedPartner))
                    maya = channel;
            }
        }
    }
    DmChatScreen* open(std::optional<QString> arn, QString channelId = {}, std::optional<QString> recipient = {})
    {
        DmChatScreen::Args args;
        args.channelId = channelId.isEmpty() ? maya.channelId : channelId;
        args.contactName = QStringLiteral("Maya");
        args.channelArn = std::move(arn);
        args.recipientUserId = std::move(recipient);
        screen = new DmChatScreen(args);
        root.navigator.push(screen);
        snacks = std::make_unique<QSignalSpy>(screen->controller(), &DmConversationController::snackBar);
        return screen;
    }
    // Open live and settled: the history is in and the socket stands.
    DmChatScreen* openLive()
    {
        open(maya.channelArn);
        if (!WidgetTest::waitFor([this] {
                return !screen->controller()->isLoading() && ChimeMessagingService::instance().isConnected();
            }))
            throw std::runtime_error("the conversation did not open");
        return screen;
    }

    DmMessageModel& model() { return *screen->controller()->model(); }
    QStringList contents()
    {
        QStringList list;
        for (const DMMessage& m : model().messages())
            list << m.content;
        return list;
    }
    int count(const QString& content) { return int(contents().count(content)); }
    std::optional<DMMessage> find(const QString& content)
    {
        for (const DMMessage& m : model().messages()) {
            if (m.content == content)
                return m;
        }
        return std::nullopt;
    }
    void send(const QString& text)
    {
        screen->input()->setText(text);
        QTest::keyClick(screen->input(), Qt::Key_Return);
    }
    bool idle()
    {
        return WidgetTest::waitFor([this] { return !screen->controller()->isSending(); });
    }
    // Moves the clock, then lets the server and the socket answer until settled holds.
    bool advance(qint64 ms, const std::function<bool()>& settled)
    {
        f.clock.advance(ms);
        return WidgetTest::waitFor(settled);
    }
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant>& call : *snacks)
            texts << call.value(0).toString();
        return texts;
    }
    int typingFrames()
    {
        return int(backend.area<MessagingSocketArea>().framesFrom(myId).filter(QStringLiteral("TYPING")).size());
    }

    DMChannel maya;
    DmChatScreen* screen = nullptr;
    std::unique_ptr<QSignalSpy> snacks;
};

} // namespace

class TestDmChatScreen : public QObject {
    Q_OBJECT

private slots:
    // The own bubble's white text reads all along its gradient, however tall the bubble: by day
    // and by night, at its brand end and at its other end alike.
    void ownBubbleTextReadsOnTheWholeGradient_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::newRow("day") << QTime(12, 0);
        QTest::newRow("night") << QTime(21, 0);
    }
    void ownBubbleTextReadsOnTheWholeGradient()
    {
        QFETCH(QTime, at);
        ApiTestFixture f;
        f.clock.setNow(QDateTime(QDate(2026, 1, 15), at));
        const DmChatStyle style = DmChatStyle::current();
        for (const QColor& ground : { style.accent, style.ownBubbleEnd })
            QVERIFY2(WidgetTest::contrastRatio(style.ownText.color, ground) >= 4.5, qPrintable(ground.name()));
    }

    // Behind the conversation: the page colour and, at night, the dark theme's readability scrim
    // (clear by day); the input bar has a hairline along its top.
    void theBackdropAndTheInputBar_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::newRow("night") << QTime(22, 0);
        QTest::newRow("day") << QTime(12, 0);
    }
    void theBackdropAndTheInputBar()
    {
        QFETCH(QTime, at);
        ApiTestFixture f;
        f.clock.setNow(QDateTime(QDate(2026, 1, 15), at));
        DmChatScreen::Args args;
        args.channelId = QStringLiteral("ch");
        args.contactName = QStringLiteral("Maya");
        std::unique_ptr<DmChatScreen> screen(DmChatScreen::preview(args, {}, QStringLiteral("me")));
        screen->resize(420, 700);
        screen->show();
        WidgetTest::settleLayouts();
        const QImage shot = screen->grab().toImage();
        const int barTop = screen->inputBar()->y();
        QImage expected(shot.size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), TalvioTheme::scaffoldBg());
            painter.fillRect(expected.rect(), TalvioTheme::readabilityScrim());
            painter.fillRect(QRect(0, barTop, expected.width(), 1), TalvioTheme::divider());
        }
        // Low on the left, where the glow of the top right does not reach: above the bar, on its
        // line and just under it.
        for (const QPoint point : { QPoint(6, barTop - 20), QPoint(6, barTop), QPoint(6, barTop + 1) }) {
            const QColor shown = shot.pixelColor(point);
            const QColor wanted = expected.pixelColor(point);
            QVERIFY2(WidgetTest::sameColour(shown, wanted),
                qPrintable(QStringLiteral("%1 at %2: %3 for %4")
                               .arg(point.x())
                               .arg(point.y())
                               .arg(shown.name(), wanted.name())));
        }
    }

    // The reaction picker's panel is frosted: at night, when its tint lets the conversation show
    // through, what lies behind it is blurred, not merely dimmed.
    void theReactionPickerIsFrosted()
    {
        ApiTestFixture f;
        f.clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(22, 0)));
        const qint64 start = QDateTime(QDate(2026, 1, 15), QTime(21, 0)).toMSecsSinceEpoch();
        QList<DMMessage> messages;
        for (int i = 0; i < 40; ++i) {
            DMMessage m;
            m.messageId = QStringLiteral("m%1").arg(i);
            m.channelId = QStringLiteral("ch");
            m.senderId = i % 2 ? QStringLiteral("me") : QStringLiteral("maya");
            m.createdAt
                = IsoDateTime::fromMicrosecondsSinceEpoch((start + i * 1000LL) * 1000, IsoDateTime::Zone::Local);
            m.content = QStringLiteral("Words and more words to fill the row, number %1").arg(i);
            messages << m;
        }
        DmChatScreen::Args args;
        args.channelId = QStringLiteral("ch");
        args.contactName = QStringLiteral("Maya");
        std::unique_ptr<DmChatScreen> screen(DmChatScreen::preview(args, messages, QStringLiteral("me")));
        screen->resize(420, 700);
        screen->show();
        QVERIFY(f.clock.advanceUntil([&] { return screen->isAtEnd() && !screen->isScrolling(); }, 2000, 16));
        const QImage before = screen->grab().toImage();
        screen->showReactionPicker(QStringLiteral("m3"));
        auto* picker = screen->findChild<DmMessageOverlay*>();
        QVERIFY(picker);
        // The strip above the emojis, clear of the panel's rounded corners.
        const QRect first = picker->choiceRects().constFirst();
        const QRect last = picker->choiceRects().constLast();
        const QRect strip(first.left() + 24, first.top() - 10, last.right() - first.left() - 48, 8);
        const qint64 sharp = WidgetTest::edgeSharpness(before, strip);
        QVERIFY(sharp > 0);
        QVERIFY(WidgetTest::waitFor(
            [&] { return WidgetTest::edgeSharpness(screen->grab().toImage(), strip) * 4 < sharp; }, 3000));
    }

    // An own message on its way shows a small ring inside its bubble, under the text; stored, the
    // ring goes; failed, the retry line stands under the bubble instead.
    void aMessageOnItsWayShowsARing()
    {
        DmMessageModel model;
        model.setCurrentUserId(QStringLiteral("me"));
        DmMessageDelegate delegate;
        const auto laidOut = [&](DMMessageStatus status) {
            DMMessage m;
            m.messageId = QStringLiteral("m-1");
            m.channelId = QStringLiteral("ch");
            m.senderId = QStringLiteral("me");
            m.content = QStringLiteral("On its way");
            m.status = status;
            model.setMessages({ m });
            return delegate.layout(model, 0, QRect(0, 0, 420, 0));
        };
        const DmRowLayout sending = laidOut(DMMessageStatus::sending);
        QVERIFY(sending.statusRect.isNull());
        QVERIFY(!sending.progressRect.isEmpty());
        QVERIFY(sending.bubbleRect.contains(sending.progressRect));
        QVERIFY(sending.progressRect.top() > sending.textRect.bottom());
        QVERIFY(sending.progressRect.height() <= 16);

        const DmRowLayout sent = laidOut(DMMessageStatus::sent);
        QVERIFY(sent.progressRect.isNull() && sent.statusRect.isNull());
        QVERIFY(sent.bubbleRect.height() < sending.bubbleRect.height());

        const DmRowLayout failed = laidOut(DMMessageStatus::failed);
        QVERIFY(failed.progressRect.isNull());
        QVERIFY(failed.statusRect.top() > failed.bubbleRect.bottom());
    }

    void cleanup() { FeatureFlags::removeOverride(QStringLiteral("dm_mock_data")); }

    // Maya's conversation end to end: the history, a sent message shown once from the answer,
    // her reply arriving live, a reaction, and an edit that sends the version it was made from.
    void aLiveConversation()
    {
        Conversation c;
        c.openLive();
        QCOMPARE(c.screen->listView()->model()->rowCount() > 0, true);
        QCOMPARE(c.count(QStringLiteral("Hey! It was really nice talking with you earlier 😊")), 1);
        const int before = int(c.model().messages().size());

        c.send(QStringLiteral("  Hello Maya  "));
        QVERIFY(c.idle());
        QCOMPARE(c.count(QStringLiteral("Hello Maya")), 1);
        QCOMPARE(c.screen->input()->text(), QString());
        QCOMPARE(c.requests("POST", "/message").size(), 1);
        QCOMPARE(c.model().messages().size(), before + 1);

        QVERIFY(c.advance(DmArea::kPartnerReplyMs, [&] { return c.model().messages().size() == before + 2; }));
        const DMMessage reply = c.model().messages().constLast();
        QCOMPARE(reply.senderId, QString::fromLatin1(DmArea::kSeedPartner));
        QCOMPARE(c.model().rowOf(reply.messageId), c.model().rowCount() - 1);

        TaskTest::waitForTask(c.screen->controller()->toggleReaction(reply.messageId, QStringLiteral("👍")));
        QCOMPARE(c.model().message(reply.messageId)->reactions->size(), 1);
        QCOMPARE(c.model().message(reply.messageId)->reactions->constFirst().userIds, QStringList { c.myId });
        QCOMPARE(c.requests("POST", "/reaction").size(), 1);
        TaskTest::waitForTask(c.screen->controller()->toggleReaction(reply.messageId, QStringLiteral("👍")));
        QVERIFY(!c.model().message(reply.messageId)->hasReactions());
        QCOMPARE(c.requests("DELETE", "/reaction/").size(), 1);

        const DMMessage mine = *c.find(QStringLiteral("Hello Maya"));
        c.screen->controller()->enterEditMode(mine.messageId);
        QCOMPARE(c.screen->input()->text(), QStringLiteral("Hello Maya"));
        QCOMPARE(c.screen->input()->placeholderText(), QStringLiteral("Edit your message..."));
        c.send(QStringLiteral("Hello Maya!"));
        QVERIFY(!c.screen->controller()->isEditing());
        QVERIFY(c.idle());
        QCOMPARE(c.model().message(mine.messageId)->content, QStringLiteral("Hello Maya!"));
        QVERIFY(c.model().message(mine.messageId)->editedAt.has_value());
        const Json firstEdit = c.requests("PUT", mine.messageId).constLast().json();
        QCOMPARE(firstEdit.contains("expected_last_edited_at"), false);
        QCOMPARE(firstEdit["content"].get<QString>(), QStringLiteral("Hello Maya!"));

        // The same text again sends nothing and leaves edit mode.
        c.screen->controller()->enterEditMode(mine.messageId);
        QTest::keyClick(c.screen->input(), Qt::Key_Return);
        QVERIFY(!c.screen->controller()->isEditing());
        QCOMPARE(c.requests("PUT", mine.messageId).size(), 1);

        const QString editedAt = c.model().message(mine.messageId)->editedAt->toString();
        c.screen->controller()->enterEditMode(mine.messageId);
        c.send(QStringLiteral("Hello again"));
        QVERIFY(c.idle());
        const Json secondEdit = c.requests("PUT", mine.messageId).constLast().json();
        QCOMPARE(secondEdit["expected_last_edited_at"].get<QString>(), editedAt);
        QCOMPARE(c.model().message(mine.messageId)->content, QStringLiteral("Hello again"));
        QCOMPARE(c.snackTexts(), QStringList());
    }

    // An edit made from an outdated version is refused: the text before the edit comes back and
    // the backend's reason is shown.
    void aRefusedEditRollsBack()
    {
        Conversation c;
        c.openLive();
        c.send(QStringLiteral("first words"));
        QVERIFY(c.idle());
        const DMMessage mine = *c.find(QStringLiteral("first words"));
        c.screen->controller()->enterEditMode(mine.messageId);
        // Meanwhile the message is changed from another device.
        const auto elsewhere = TaskTest::waitForTask(DMService::instance().editMessage(
            c.maya.channelId, QStringLiteral("changed elsewhere"), std::nullopt, mine.messageId, c.token));
        QVERIFY(elsewhere.success());
        QVERIFY(WidgetTest::waitFor(
            [&] { return c.model().message(mine.messageId)->content == QStringLiteral("changed elsewhere"); }));
        c.send(QStringLiteral("my new words"));
        QCOMPARE(c.model().message(mine.messageId)->content, QStringLiteral("my new words"));
        QVERIFY(c.idle());
        QCOMPARE(c.model().message(mine.messageId)->content, QStringLiteral("first words"));
        QCOMPARE(c.model().message(mine.messageId)->editedAt, std::optional<IsoDateTime>());
        QCOMPARE(c.snackTexts(), QStringList { QStringLiteral("This message was edited elsewhere") });
    }

    // A send shows at once as sending; one that fails says so and stays as a failed bubble with
    // its text, and its retry sends it again under the same client id. A text of spaces is not
    // sent and stays; a second text while one is sending stays in the field.
    void sendingRules()
    {
        Conversation c;
        c.openLive();
        c.send(QStringLiteral("   "));
        QCOMPARE(c.screen->input()->text(), QStringLiteral("   "));
        QCOMPARE(c.requests("POST", "/message").size(), 0);

        // The backend refuses connections: the request core's attempts fail.
        c.backend.area<FaultArea>().refuse(60'000);
        c.send(QStringLiteral("lost words"));
        QCOMPARE(c.screen->input()->text(), QString());
        QCOMPARE(c.find(QStringLiteral("lost words"))->status, DMMessageStatus::sending);
        c.send(QStringLiteral("second"));
        QCOMPARE(c.screen->input()->text(), QStringLiteral("second"));
        c.screen->input()->clear();
        QVERIFY(c.f.clock.advanceUntil([&] { return !c.screen->controller()->isSending(); }, 30'000));
        QCOMPARE(c.screen->input()->text(), QString());
        QCOMPARE(c.snackTexts(), QStringList { QStringLiteral("Failed to send message") });
        const DMMessage failed = *c.find(QStringLiteral("lost words"));
        QCOMPARE(failed.status, DMMessageStatus::failed);
        QCOMPARE(c.count(QStringLiteral("lost words")), 1);

        c.f.clock.advance(60'000);
        c.screen->controller()->retrySend(failed.messageId);
        QCOMPARE(c.find(QStringLiteral("lost words"))->status, DMMessageStatus::sending);
        QVERIFY(c.idle());
        QCOMPARE(c.count(QStringLiteral("lost words")), 1);
        QCOMPARE(c.find(QStringLiteral("lost words"))->status, DMMessageStatus::sent);
        const QList<RecordedRequest> posts = c.requests("POST", "/message");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].json()["client_message_id"].get<QString>(), *DmOutbox::clientIdOf(failed));
    }

    // A live message is shown as it comes, with no request after it.
    void liveMessagesMakeNoRequest()
    {
        Conversation c;
        c.openLive();
        c.send(QStringLiteral("Are you there?"));
        QVERIFY(c.idle());
        const qsizetype pagesBefore = c.requests("GET", "/messages").size();
        const int before = int(c.model().messages().size());
        QVERIFY(c.advance(DmArea::kPartnerReplyMs, [&c, before] {
            return c.model().messages().size() == before + 1
                && c.model().messages().constLast().senderId == QLatin1String(DmArea::kSeedPartner);
        }));
        // A round trip of its own lets any request the reply caused go out first.
        c.send(QStringLiteral("ok"));
        QVERIFY(c.idle());
        QCOMPARE(c.requests("GET", "/messages").size(), pagesBefore);
    }

    // While the socket is down Maya replies; after the reconnection the newest page brings the
    // reply, shown once.
    void aReplyMissedWhileDisconnectedShowsOnce()
    {
        Conversation c;
        c.openLive();
        c.send(QStringLiteral("Are you there?"));
        QVERIFY(c.idle());
        const int before = int(c.model().messages().size());
        QVERIFY(c.advance(DmArea::kPartnerReplyMs - 500, [] { return true; }));
        QCOMPARE(c.backend.area<MessagingSocketArea>().cut(c.myId), 1);
        QVERIFY(WidgetTest::waitFor([] { return !ChimeMessagingService::instance().isConnected(); }));
        QVERIFY(c.advance(500, [] { return true; }));
        QCOMPARE(c.model().messages().size(), before);
        const int pagesBefore = int(c.requests("GET", "/messages").size());
        QVERIFY(c.advance(1000, [&] { return c.model().messages().size() == before + 1; }));
        QCOMPARE(c.requests("GET", "/messages").size(), pagesBefore + 1);
        const QString reply = c.model().messages().constLast().content;
        QCOMPARE(c.count(reply), 1);
        QCOMPARE(c.model().messages().constLast().senderId, QString::fromLatin1(DmArea::kSeedPartner));
    }

    // Typing sends a frame at once, then at most one every 3 s; clearing sends none.
    void typingFramesAreThrottled()
    {
        Conversation c;
        c.openLive();
        c.screen->input()->setText(QStringLiteral("a"));
        QVERIFY(WidgetTest::waitFor([&] { return c.typingFrames() == 1; }));
        c.f.clock.advance(1000);
        c.screen->input()->setText(QStringLiteral("ab"));
        c.f.clock.advance(1999);
        c.screen->input()->setText(QStringLiteral("abc"));
        c.screen->input()->clear();
        c.f.clock.advance(1);
        c.screen->input()->clear();
        QTest::qWait(50);
        QCOMPARE(c.typingFrames(), 1);
        c.screen->input()->setText(QStringLiteral("abcd"));
        QVERIFY(WidgetTest::waitFor([&] { return c.typingFrames() == 2; }));
    }

    // Search keeps the contents holding the lower-cased text, not trimmed; a query finding
    // nothing shows the empty state's texts. A message sent after the first search is found by
    // the next one.
    void searchFiltersTheRawContent()
    {
        Conversation c;
        c.openLive();
        c.send(QStringLiteral("Call me later"));
        QVERIFY(c.idle());
        c.send(QStringLiteral("recall"));
        QVERIFY(c.idle());
        c.screen->controller()->toggleMessageSearch();
        QVERIFY(c.screen->searchField()->isVisibleTo(c.screen));
        c.screen->searchField()->setText(QStringLiteral("CALL"));
        QCOMPARE(c.model().rowCount(), 2);
        c.screen->searchField()->setText(QStringLiteral(" call"));
        QCOMPARE(c.model().rowCount(), 0);
        QVERIFY(WidgetTest::findByText(c.screen, QStringLiteral("No matching messages")));
        c.screen->controller()->toggleMessageSearch();
        QCOMPARE(c.model().searchQuery(), QString());
        QCOMPARE(c.model().rowCount(), int(c.model().messages().size()));
        c.send(QStringLiteral("CALLBACK"));
        QVERIFY(c.idle());
        c.screen->controller()->toggleMessageSearch();
        c.screen->searchField()->setText(QStringLiteral("call"));
        QCOMPARE(c.model().rowCount(), 3);
    }

    // "Search in Conversation" from the menu puts the keys in the search field: what is typed
    // there filters the list, and Return sends nothing to Maya.
    void searchFromTheMenuTakesTheKeys()
    {
        Conversation c;
        c.root.navigator.resize(420, 700);
        c.root.navigator.show();
        c.root.navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c.root.navigator));
        c.openLive();
        c.send(QStringLiteral("Call me later"));
        QVERIFY(c.idle());
        const qsizetype posts = c.requests("POST", "/message").size();
        c.screen->input()->setFocus();
        DmConversationMenu* menu = c.screen->showMenu();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(QStringLiteral("search")).center());
        QCoreApplication::processEvents();
        QVERIFY(c.screen->searchField()->isVisibleTo(c.screen));
        QCOMPARE(QApplication::focusWidget(), c.screen->searchField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("call"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(c.requests("POST", "/message").size(), posts);
        QCOMPARE(c.screen->searchField()->text(), QStringLiteral("call"));
        QCOMPARE(c.screen->input()->text(), QString());
        QCOMPARE(c.model().rowCount(), 1);
    }

    // Maya's invitation: one status request for her party, open while it waits in its lobby;
    // Accept joins and opens the lobby; a decline is kept for the account. Her clip request:
    // approving records the consent, answers in the conversation and leaves "Response sent".
    void eventCardActions()
    {
        Conversation c;
        c.openLive();
        DMMessage invite;
        DMMessage request;
        for (const DMMessage& m : c.model().messages()) {
            if (DMContent::kindOf(m.content) == DMContentKind::partyInvite)
                invite = m;
            if (DMContent::kindOf(m.content) == DMContentKind::clipRequest)
                request = m;
        }
        const DMPartyInvite party = *DMPartyInvite::read(invite.content);
        QVERIFY(WidgetTest::waitFor([&] { return c.model().partyStatus(party.partyId) == QStringLiteral("lobby"); }));
        QCOMPARE(c.requests("GET", "/party/").size(), 1);
        QCOMPARE(c.model().partyInviteState(invite, false), DmPartyInviteState::open);

        TaskTest::waitForTask(c.screen->controller()->acceptPartyInvite(party.partyId, party.intent));
        auto* lobby = dynamic_cast<PartyLobbyScreen*>(c.root.navigator.currentScreen());
        QVERIFY(lobby);
        QCOMPARE(lobby->intent, QStringLiteral("make_friends"));
        QCOMPARE(lobby->partyId, std::optional<QString>(party.partyId));
        QCOMPARE(c.requests("POST", "/join").size(), 1);
        c.root.navigator.pop();

        c.screen->controller()->declinePartyInvite(party.partyId, party.intent);
        QCOMPARE(c.model().partyInviteState(invite, false), DmPartyInviteState::declined);
        QCOMPARE(c.snackTexts().constLast(), QStringLiteral("Invite declined"));

        const QString clipId = DMClipRequest::read(request.content)->clipId;
        QVERIFY(!c.model().isClipRequestAnswered(request));
        TaskTest::waitForTask(c.screen->controller()->handleClipConsent(clipId, true));
        QVERIFY(c.model().isClipRequestAnswered(request));
        QCOMPARE(c.requests("POST", "/consent").constLast().json()["approved"].get<bool>(), true);
        QCOMPARE(c.requests("POST", "/message").constLast().json()["content"].get<QString>(),
            DMContent::clipAnswer(clipId, true));
        QCOMPARE(c.snackTexts().constLast(), QStringLiteral("Clip approved! It will appear in the Reels feed."));

        // Opened again, the decline and the answer are still there.
        DmChatScreen* again = c.openLive();
        QVERIFY(WidgetTest::waitFor([&] { return c.model().partyStatus(party.partyId).has_value(); }));
        QVERIFY(WidgetTest::waitFor([&] { return c.model().partyStatus(party.partyId) != QStringLiteral("loading"); }));
        QCOMPARE(c.model().partyInviteState(invite, false), DmPartyInviteState::declined);
        QVERIFY(c.model().isClipRequestAnswered(request));
        Q_UNUSED(again)
    }

    // The long-press sheet offers Edit on a fresh own message and copies plain text.
    void theActionSheet()
    {
        Conversation c;
        c.openLive();
        c.send(QStringLiteral("fresh"));
        QVERIFY(c.idle());
        const DMMessage mine = *c.find(QStringLiteral("fresh"));
        c.screen->resize(400, 700);
        c.screen->showMessageActionMenu(mine.messageId);
        auto* sheet = c.screen->findChild<DmMessageOverlay*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->choiceRects().size(), 3);
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->choiceRects().at(2).center());
        QVERIFY(c.screen->controller()->isEditing());
        QCOMPARE(c.screen->input()->text(), QStringLiteral("fresh"));
    }

    // A message of one run without spaces (a link, a key) is wrapped anywhere: its bubble holds
    // every line, and its last letters are drawn. An own bubble may take the whole row between
    // the side margins, however wide the window; the partner's leaves a margin free on its right.
    void aLongRunIsWrappedAnywhere_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("width");
        QTest::newRow("own") << "me" << 420;
        QTest::newRow("partner's") << "maya" << 420;
        QTest::newRow("own, wide window") << "me" << 1200;
        QTest::newRow("partner's, wide window") << "maya" << 1200;
    }
    void aLongRunIsWrappedAnywhere()
    {
        QFETCH(QString, sender);
        QFETCH(int, width);
        // Digits: each as wide as the others, so a run that differs in its last ones lies alike.
        const QString run = QString(9'990, QLatin1Char('1')) + QString(10, QLatin1Char('2'));
        DmMessageModel model;
        model.setCurrentUserId(QStringLiteral("me"));
        DmMessageDelegate delegate;
        const QRect row(0, 0, width, 0);
        // The row drawn with the given text.
        const auto drawn = [&](const QString& text) {
            DMMessage m;
            m.messageId = QStringLiteral("m-1");
            m.channelId = QStringLiteral("ch");
            m.senderId = sender;
            m.content = text;
            model.setMessages({ m });
            const DmRowLayout l = delegate.layout(model, 0, row);
            QImage image(row.width(), l.height, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, row.width(), l.height);
            delegate.paint(&painter, option, model.index(0));
            return std::pair { l, image };
        };

        const auto [l, image] = drawn(run);
        const TextStyle& style = sender == "me" ? delegate.style().ownText : delegate.style().otherText;
        const QFontMetricsF metrics(style.font());
        QVERIFY(l.textRect.width() > 0);
        QVERIFY(l.bubbleRect.right() <= row.right());
        // As many lines as the run takes at the bubble's width, each a line high.
        const double lines = std::ceil(metrics.horizontalAdvance(run) / l.textRect.width());
        QVERIFY2(l.textRect.height() >= lines * metrics.height(),
            qPrintable(QStringLiteral("%1 px for %2 lines").arg(l.textRect.height()).arg(lines)));
        QVERIFY(l.bubbleRect.contains(l.textRect));
        // Full lines of digits: the bubble falls short of its widest by less than one digit.
        const DmChatStyle& s = delegate.style();
        const int digit = int(std::ceil(metrics.horizontalAdvance(QLatin1Char('1'))));
        if (sender == "me") {
            QCOMPARE(l.bubbleRect.right(), row.right() - s.sideMargin);
            QVERIFY2(l.bubbleRect.left() - (row.left() + s.sideMargin) <= digit + 1,
                qPrintable(QStringLiteral("starts at %1").arg(l.bubbleRect.left())));
        } else {
            const int end = row.right() - s.sideMargin - s.otherSideMargin;
            QVERIFY2(l.bubbleRect.right() <= end && l.bubbleRect.right() >= end - digit - 1,
                qPrintable(QStringLiteral("ends at %1 for %2").arg(l.bubbleRect.right()).arg(end)));
        }
        // The last letters are on the row: drawn with others in their place, it differs.
        const auto [same, other] = drawn(QString(10'000, QLatin1Char('1')));
        QCOMPARE(same.textRect, l.textRect);
        QVERIFY(other != image);
    }

    // Rows are measured as they come into view, not all at the load: a long conversation opens
    // at its last message, and a new live message is followed there, also by a reader who had
    // scrolled up to older messages.
    void theReadersPlaceInALongConversation_data()
    {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("at the end") << false;
        QTest::newRow("scrolled up") << true;
    }
    void theReadersPlaceInALongConversation()
    {
        QFETCH(bool, scrolledUp);
        ApiTestFixture f;
        const QString me = QStringLiteral("me");
        const qint64 start = QDateTime(QDate(2025, 6, 1), QTime(9, 0)).toMSecsSinceEpoch();
        auto message = [&](int i) {
            DMMessage m;
            m.messageId = QStringLiteral("m%1").arg(i);
            m.channelId = QStringLiteral("ch");
            m.senderId = i % 2 ? me : QStringLiteral("maya");
            m.createdAt
                = IsoDateTime::fromMicrosecondsSinceEpoch((start + i * 60'000LL) * 1000, IsoDateTime::Zone::Local);
            // Several lines: taller than a row not measured yet is taken to be.
            m.content = QStringLiteral("message %1 goes on for a while ").arg(i).repeated(8);
            return m;
        };
        QList<DMMessage> messages;
        for (int i = 0; i < 300; ++i)
            messages << message(i);
        DmChatScreen::Args args;
        args.channelId = QStringLiteral("ch");
        args.contactName = QStringLiteral("Maya");
        std::unique_ptr<DmChatScreen> screen(DmChatScreen::preview(args, messages, me));
        screen->resize(420, 860);
        screen->show();
        DmMessageListView* list = screen->listView();
        QScrollBar* bar = list->verticalScrollBar();
        auto lastRowShown = [&] {
            const QRect last = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
            return last.height() > 0 && last.bottom() < list->viewport()->height() && last.bottom() > 0;
        };
        auto settledAtEnd = [&] { return screen->isAtEnd() && lastRowShown() && !screen->isScrolling(); };
        // The opening scroll to the end has run its course before the reader scrolls.
        QVERIFY(f.clock.advanceUntil(settledAtEnd, 2000, 16));
        QVERIFY(bar->maximum() > 0);

        if (scrolledUp) {
            bar->setValue(bar->maximum() / 2);
            QVERIFY(!screen->isAtEnd());
        }
        const int rows = list->model()->rowCount();
        emit ChimeMessagingService::instance().messageStream(message(300));
        QCOMPARE(list->model()->rowCount(), rows + 1);
        QVERIFY(f.clock.advanceUntil(settledAtEnd, 2000, 16));
        f.clock.advance(DmChatScreen::kScrollMs);
        QVERIFY(screen->isAtEnd());
        QVERIFY(lastRowShown());
    }

    // A conversation whose history is loaded opens at its end; the demo conversation of the
    // developer flag, opened on the same channel, opens at its start.
    void opensAtTheEndOnlyAfterALoadedHistory_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("loaded history") << false;
        QTest::newRow("demo data") << true;
    }
    void opensAtTheEndOnlyAfterALoadedHistory()
    {
        QFETCH(bool, demo);
        Conversation c;
        // Longer than the list's height either way.
        for (int i = 0; i < 8; ++i) {
            const auto sent = TaskTest::waitForTask(DMService::instance().sendMessage(
                c.maya.channelId, QStringLiteral("Earlier message %1, ").arg(i).repeated(4), c.token));
            QVERIFY(sent.success());
        }
        FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), demo);
        c.root.navigator.resize(420, 520);
        c.root.navigator.show();
        c.open(c.maya.channelArn);
        QVERIFY(WidgetTest::waitFor(
            [&] { return !c.screen->controller()->isLoading() && c.model().messages().size() >= 7; }));
        QCOMPARE(c.screen->controller()->useLiveData(), !demo);
        QScrollBar* bar = c.screen->listView()->verticalScrollBar();
        const auto settled = [&] { return bar->maximum() > 0 && !c.screen->isScrolling(); };
        if (!demo) {
            QVERIFY(c.f.clock.advanceUntil([&] { return settled() && c.screen->isAtEnd(); }, 2000, 16));
            return;
        }
        // Past the moment the scroll to the end would have ended.
        for (qint64 ms = 0; ms <= DmChatScreen::kScrollMs + 100; ms += 16) {
            c.f.clock.advance(16);
            QCoreApplication::processEvents();
        }
        QVERIFY(settled());
        QCOMPARE(bar->value(), 0);
    }

    // Opened on a person without a channel, the conversation finds the direct channel and is
    // live; with the developer flag it is local, shows the demo messages and sends nothing, and
    // its list is not filtered by a search.
    void modes()
    {
        {
            Conversation c;
            c.open(std::nullopt, QString::fromLatin1(DmArea::kSeedPartner), QString::fromLatin1(DmArea::kSeedPartner));
            QVERIFY(WidgetTest::waitFor([&] { return !c.screen->controller()->isLoading(); }));
            QVERIFY(c.screen->controller()->useLiveData());
            QCOMPARE(c.screen->controller()->channelId(), c.maya.channelId);
            QCOMPARE(c.count(QStringLiteral("Hey! It was really nice talking with you earlier 😊")), 1);
        }
        {
            Conversation c;
            FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), true);
            c.open(c.maya.channelArn);
            QVERIFY(WidgetTest::waitFor([&] { return !c.screen->controller()->isLoading(); }));
            QVERIFY(!c.screen->controller()->useLiveData());
            QCOMPARE(c.model().messages().size(), 7);
            c.send(QStringLiteral("only here"));
            QCOMPARE(c.count(QStringLiteral("only here")), 1);
            QCOMPARE(c.requests("POST", "/message").size(), 0);
            c.screen->controller()->toggleMessageSearch();
            c.screen->searchField()->setText(QStringLiteral("nothing says this"));
            QCOMPARE(c.model().rowCount(), 8);
            QCOMPARE(c.screen->listView()->isVisibleTo(c.screen), true);
        }
    }

    // The mode follows the developer flag while the conversation is open: turned off, the demo
    // conversation turns live and a message reaches Maya; turned on again, the demo list is back
    // and a message stays on this device.
    void theModeFollowsTheFlag()
    {
        Conversation c;
        FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), true);
        c.open(c.maya.channelArn);
        QVERIFY(WidgetTest::waitFor([&] { return !c.screen->controller()->isLoading(); }));
        QCOMPARE(c.model().messages().size(), 7);

        FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), false);
        c.send(QStringLiteral("now for real"));
        QVERIFY(WidgetTest::waitFor([&] { return c.requests("POST", "/message").size() == 1; }));
        QVERIFY(c.idle());
        QVERIFY(c.screen->controller()->useLiveData());
        QVERIFY(WidgetTest::waitFor(
            [&] { return !c.screen->controller()->isLoading() && c.count(QStringLiteral("now for real")) == 1; }));
        QVERIFY(!c.model().isLocal());
        QCOMPARE(c.find(QStringLiteral("now for real"))->senderId, c.myId);
        QCOMPARE(c.count(QStringLiteral("Hey! How are you doing?")), 0);

        FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), true);
        c.send(QStringLiteral("just here"));
        QVERIFY(c.model().isLocal());
        QCOMPARE(c.count(QStringLiteral("just here")), 1);
        QCOMPARE(c.count(QStringLiteral("Hey! How are you doing?")), 1);
        QCOMPARE(c.count(QStringLiteral("now for real")), 0);
        QCOMPARE(c.requests("POST", "/message").size(), 1);
    }
};

TALVIO_TEST_MAIN(TestDmChatScreen)
#include "tst_dm_chat_screen.moc"
