/*
 * Drives the chat screen through its input field, button and bubbles and compares what it shows
 * with the notifier's state. One test runs the app's own provider overrides against a full fake
 * backend; the others use a small fixture server, mostly with a reply stream written by hand. The
 * usual order is fixture, container, Screen, ready(), send(), then a wait until the request has
 * handed over its writer. Since replies arrive through the event loop, later checks wait on a
 * condition before they read state or widgets.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/main/chat_provider_overrides.h"
#include "app/utils/preferences.h"
#include "packages/chat/presentation/providers/chat_notifier.h"
#include "packages/chat/presentation/providers/chat_providers.h"
#include "packages/chat/presentation/screens/chat_screen.h"
#include "packages/chat/presentation/widgets/bubble_text.h"
#include "packages/chat/presentation/widgets/message_bubble.h"
#include "packages/chat/presentation/widgets/streaming_message_bubble.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

// The session behind the hand-written streams. Without one a sent message never becomes a request,
// as the failed-session test shows.
const QByteArray kSession
    = R"({"session_id":"s-1","user_id":"u-1","created_at":"2026-01-15T11:00:00Z","is_active":true})";

// A session, an empty history and a reply stream that the test writes through writer.
void serveAStreamByHand(ApiTestFixture& f, QPointer<ResponseWriter>& writer)
{
    f.server.on("POST", "/createDailySession", FakeResponse::rawJson(kSession));
    // With an empty history the message the test sends is at index 0 and the reply at index 1.
    f.server.on("GET", "/getChatHistory", FakeResponse::json({ { "items", Json::array() } }));
    // The writer is null until the request arrives, so tests wait for it before writing. It is
    // captured by reference: the caller's variable must still exist when the request comes in. As
    // a QPointer it turns null again once the writer is deleted.
    f.server.on("POST", "/talkToTalvio/stream/v2", FakeResponse::manual([&writer](ResponseWriter* w) { writer = w; }));
}

// A chat screen on its own container, shown and initialised.
struct Screen {
    explicit Screen(ChatProviderContainer& container)
        : screen(&container)
    {
        screen.resize(420, 720);
        // isVisible() is false for children of a hidden window, so the banner and bubble checks
        // need the screen shown.
        screen.show();
    }

    // Initialised, with changes states published: loading, the session (or its failure), then
    // the history.
    bool ready(int changes = 3)
    {
        if (!WidgetTest::waitFor([this] { return screen.isInitialized(); }))
            return false;
        // Counting starts only after initialisation, so one change fewer is awaited than asked
        // for: ready() waits for two more, ready(2) for one.
        int seen = 0;
        const QMetaObject::Connection counting
            = QObject::connect(&notifier(), &ChatNotifier::stateChanged, &screen, [&seen] { ++seen; });
        // Loading was published inside the initialisation already.
        const bool done = WidgetTest::waitFor([&] { return seen >= changes - 1; });
        // The lambda writes to the local variable seen. Left connected, the next state change
        // would write to a variable that is gone.
        QObject::disconnect(counting);
        return done;
    }

    ChatNotifier& notifier() { return *screen.notifier(); }
    const ChatState& state() { return notifier().state(); }
    AppTextField* field() { return WidgetTest::find<AppTextField>(&screen, "messageField"); }
    AppButton* sendButton() { return WidgetTest::find<AppButton>(&screen, "sendButton"); }
    StreamingMessageBubble* streaming() { return WidgetTest::find<StreamingMessageBubble>(&screen, "streamingBubble"); }
    // The streaming bubble is not among these: during a reply to the first message this list has
    // one entry, the user's.
    QList<MessageBubble*> bubbles() { return screen.findChildren<MessageBubble*>(); }
    // The pointer is used unchecked, so the banner has to exist as a child even while it is
    // hidden.
    bool bannerShown() { return WidgetTest::find(&screen, "errorBanner")->isVisible(); }
    QString bannerText() { return WidgetTest::find<QLabel>(&screen, "errorText")->text(); }
    void send(const QString& text)
    {
        // Sending goes through the field and the button rather than the notifier, so trimming,
        // clearing and the button's enabled state are covered too.
        field()->controller()->setText(text);
        WidgetTest::click(sendButton());
    }

    // Holds a pointer to the caller's container, so tests declare the container first and let it
    // outlive the Screen.
    ChatScreen screen;
};

} // namespace

class TestChatScreen : public QObject {
    Q_OBJECT
private slots:
    // The module wired as the app's root wires it, against the fake backend: a signed-in user
    // sends a message, sees the reply stream in, and finds the exchange again on a new visit.
    void sendsAndShowsTheStreamedReplyWithTheRootOverrides()
    {
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        // No pause between tokens, so the streamed reply doesn't slow the test down.
        backend.area<ChatStreamArea>().setTokenGapMs(0);
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        // Token and user id have to be stored before the screen opens, because initialising it
        // already requests a session for that user. Saving the token is a task, hence the wait.
        TaskTest::waitForTask(UserSession::instance().saveToken(pool.signInIdToken(email)));
        UserSession::instance().saveUserId(pool.accountState(email)->userId);

        ChatProviderContainer container(getChatProviderOverrides());
        const QString message = QStringLiteral("Work has been a lot lately and I barely sleep.");
        {
            // The inner scope destroys the first screen while the container lives on, so the
            // second visit starts with the same providers.
            Screen s(container);
            QVERIFY(s.ready());
            QVERIFY(s.state().session);
            QCOMPARE(s.state().session->userId, pool.accountState(email)->userId);
            QVERIFY(WidgetTest::findByText(&s.screen, "Start chatting with Talvio AI!"));
            QVERIFY(WidgetTest::findByText(&s.screen, "Chat with Talvio"));

            // The spaces around the text must be gone from the bubble, and from the stored message
            // checked on the second visit.
            s.send("  " + message + "  ");
            QCOMPARE(s.field()->text(), QString());
            // Read without a waitFor: the sent message, the streaming flag and the disabled button
            // have to be there as soon as the click returns.
            QVERIFY(s.state().isStreaming);
            QVERIFY(!s.sendButton()->isEnabled());
            QCOMPARE(s.bubbles().size(), 1);
            QCOMPARE(s.bubbles().value(0)->content()->text(), message);
            QVERIFY(s.streaming()->isVisible());

            QVERIFY(WidgetTest::waitFor([&] { return !s.state().isStreaming; }));
            QVERIFY(!s.bannerShown());
            // The finished reply moves from the streaming bubble into an ordinary one, so it must
            // not be shown twice.
            QVERIFY(!s.streaming()->isVisible());
            QVERIFY(s.sendButton()->isEnabled());
            const QList<Message> messages = s.state().messages;
            QCOMPARE(messages.size(), 2);
            QCOMPARE(messages.at(1).content, ChatStreamArea::replyTo(message));
            QCOMPARE(messages.at(1).thinkingContent, std::optional(ChatStreamArea::thinkingFor(message)));
            MessageBubble* reply = s.bubbles().value(1);
            QVERIFY(reply->thinkingToggle());
            // Thinking starts folded away; only the toggle reveals it.
            QVERIFY(reply->thinkingLabel()->isHidden());
            reply->thinkingToggle()->click();
            QVERIFY(WidgetTest::waitFor([&] { return reply->thinkingLabel()->isVisible(); }));
            QCOMPARE(reply->thinkingLabel()->text(), ChatStreamArea::thinkingFor(message));
        }
        // A new visit initialises again and loads the stored exchange.
        Screen again(container);
        QVERIFY(again.ready());
        // One history request per visit: sending a message must not load the history again.
        QCOMPARE(backend.server().requestsTo("/getChatHistory").size(), 2);
        QVERIFY(WidgetTest::waitFor([&] { return again.bubbles().size() == 2; }));
        QCOMPARE(again.state().messages.at(0).content, message);
        QVERIFY(again.state().messages.at(1).sender == MessageSender::assistant);
        QCOMPARE(backend.server().requestsTo("/createDailySession").size(), 2);
    }

    void aFailedSessionShowsTheBannerAndLeavesTheInputUsable()
    {
        ApiTestFixture f;
        f.server.on("POST", "/createDailySession", FakeResponse::json({ { "error", "down" } }, 500));
        ChatProviderContainer container;
        Screen s(container);
        // Two changes here, loading and the failure. Waiting for the default three would fail,
        // since no history is loaded without a session.
        QVERIFY(s.ready(2));
        QVERIFY(s.bannerShown());
        // The text carries the HTTP status; the "down" from the response body does not reach the
        // user.
        QCOMPARE(
            s.bannerText(), QString("Failed to create daily session: Exception: Failed to create daily session: 500"));
        QVERIFY(!s.state().session);
        QCOMPARE(f.server.requestsTo("/getChatHistory").size(), 0);
        QVERIFY(s.sendButton()->isEnabled());

        // Without a session the field is still cleared, but no message is added and no request
        // goes out.
        s.send("Hello?");
        QCOMPARE(s.field()->text(), QString());
        QCOMPARE(s.state().messages.size(), 0);
        QCOMPARE(f.server.requestsTo("/talkToTalvio/stream/v2").size(), 0);

        WidgetTest::click(WidgetTest::find(&s.screen, "closeError"));
        QVERIFY(!s.bannerShown());
    }

    void appliesTheReplyStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("reply"); // the assistant message, or none
        QTest::addColumn<QString>("thinking"); // its thinking
        QTest::addColumn<QString>("banner");

        // The thinking tag is never closed, so "Plan" is all thinking. The content comes from
        // assistant_response alone, and the thinking gathered from the tokens is kept with it.
        QTest::newRow("only thinking and phases, then done") << QList<QByteArray> { "data: {\"phase\":\"planning\"}\n",
            "data: {\"token\":\"<thinking>Plan\"}\n", "data: {\"assistant_response\":\"Here it is\"}\n" }
                                                             << "Here it is"
                                                             << "Plan" << QString();
        // The tokens add up to "Draft", but the final answer replaces them, and its id becomes the
        // message's id.
        QTest::newRow("done differs from the tokens")
            << QList<QByteArray> { "data: {\"token\":\"Dra\"}\n", "data: {\"token\":\"ft\"}\n",
                   "data: {\"assistant_response\":\"Final\",\"assistant_message_id\":\"a-1\"}\n" }
            << "Final" << QString() << QString();
        // The byte 0xff can't occur in UTF-8, so the stream fails. The partial "Half" is dropped
        // and only the user's message stays, with the error in the banner.
        QTest::newRow("an error after some tokens")
            << QList<QByteArray> { "data: {\"token\":\"Half\"}\n", "data: \xff\n" } << QString() << QString()
            << "Stream error: FormatException: Invalid UTF-8 in the event stream";
        // A comment line carries no text, so no final event comes. Streaming still has to end,
        // with neither a reply nor a banner.
        QTest::newRow("closed without a final event")
            << QList<QByteArray> { ": nothing\n" } << QString() << QString() << QString();
    }

    void appliesTheReplyStream()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, reply);
        QFETCH(QString, thinking);
        QFETCH(QString, banner);
        ApiTestFixture f;
        QPointer<ResponseWriter> writer;
        serveAStreamByHand(f, writer);
        ChatProviderContainer container;
        Screen s(container);
        QVERIFY(s.ready());
        s.send("Hi");
        QVERIFY(WidgetTest::waitFor([&] { return !writer.isNull(); }));
        // Nothing has been written yet, so the streaming bubble shows its waiting text.
        QVERIFY(s.streaming()->isThinking());
        QVERIFY(WidgetTest::findByText(&s.screen, "Talvio is thinking..."));
        for (const QByteArray& line : lines) {
            // After a final event or an error the client may drop the connection, which can delete
            // the writer before all lines are written. It is checked before each use.
            if (writer)
                writer->write(line);
        }
        if (writer)
            writer->finish();
        QVERIFY(WidgetTest::waitFor([&] { return !s.state().isStreaming; }));
        QVERIFY(!s.streaming()->isVisible());
        QVERIFY(s.sendButton()->isEnabled());
        const QList<Message> messages = s.state().messages;
        QCOMPARE(messages.value(0).content, QString("Hi"));
        QVERIFY(messages.value(0).sender == MessageSender::user);
        // The user's message is kept in every case; a reply adds exactly one more.
        QCOMPARE(messages.size(), reply.isEmpty() ? 1 : 2);
        QCOMPARE(s.bannerShown(), !banner.isEmpty());
        QCOMPARE(s.state().error.value_or(QString()), banner);
        if (reply.isEmpty())
            return;
        const Message& assistant = messages.at(1);
        QCOMPARE(assistant.content, reply);
        QCOMPARE(assistant.thinkingContent.value_or(QString()), thinking);
        QVERIFY(assistant.status == MessageStatus::completed);
        // Without an id from the backend the message gets a time-based one.
        const std::optional<QString> id = lines.last().contains("a-1") ? std::optional<QString>("a-1") : std::nullopt;
        // The fixture's clock is not advanced in this test, so its present time is still the one
        // the message was given.
        QCOMPARE(assistant.id, id.value_or(QString::number(f.clock.nowMs())));
        QCOMPARE(s.bubbles().value(1)->thinkingToggle() != nullptr, !thinking.isEmpty());
    }

    // A bubble is at most 75 % of the screen's width wide, on a narrow screen as on a wide one: a
    // long message fills just that. A word wider than the bubble (a link, a key) breaks where the
    // bubble ends, in the user's bubble as in the streamed reply's, so that every letter shows.
    void bubblesTakeAtMost75PercentOfTheScreen_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QString>("text");
        const QString words
            = QStringLiteral("I keep thinking about what she said at dinner last night. ").repeated(6).trimmed();
        // Digits: each as wide as the next.
        const QString run(400, QLatin1Char('1'));
        QTest::newRow("narrow, words") << 420 << words;
        QTest::newRow("wide, words") << 1200 << words;
        QTest::newRow("narrow, one long word") << 420 << run;
        // Twice the digits, because one run may not overflow the wider bubble enough to need
        // several lines.
        QTest::newRow("wide, one long word") << 1200 << run + run;
    }
    void bubblesTakeAtMost75PercentOfTheScreen()
    {
        QFETCH(int, screenWidth);
        QFETCH(QString, text);
        ApiTestFixture f;
        QPointer<ResponseWriter> writer;
        serveAStreamByHand(f, writer);
        ChatProviderContainer container;
        Screen s(container);
        // Replaces the constructor's 420 before the messages exist, so the bubbles are laid out
        // for the row's width.
        s.screen.resize(screenWidth, 720);
        QVERIFY(s.ready());
        s.send(text);
        QVERIFY(WidgetTest::waitFor([&] { return !writer.isNull(); }));
        // Dumping through Json escapes the text properly. The stream is left open afterwards so
        // that the streaming bubble is still there to be measured.
        writer->write("data: " + QByteArray::fromStdString(Json({ { "token", text.toStdString() } }).dump()) + "\n");
        QVERIFY(WidgetTest::waitFor([&] { return s.streaming()->text() == text; }));
        WidgetTest::settleLayouts();

        // 315 pixels on the 420 wide screen, 900 on the 1200 wide one.
        const double most = screenWidth * 0.75;
        // The sent message and the streamed reply share the BubbleRow base but name their text
        // widgets differently, so each row brings its own name.
        const QList<std::pair<BubbleRow*, const char*>> rows
            = { { s.bubbles().value(0), "messageContent" }, { s.streaming(), "streamingText" } };
        for (const auto& [row, textName] : rows) {
            QVERIFY(row);
            const QWidget* bubble = row->bubble();
            // The upper bound is the rule; the lower one shows that long text really fills the
            // bubble. At 420 the width must lie between 309 and 315.
            QVERIFY2(bubble->width() <= most && bubble->width() >= most - 6,
                qPrintable(QStringLiteral("%1 of %2").arg(bubble->width()).arg(most)));
            // Every letter laid out: the text is at least as tall as its letters need at its width.
            const QWidget* shown = WidgetTest::find<QWidget>(row, textName);
            QVERIFY(shown && shown->width() <= bubble->width());
            const QFontMetricsF metrics(shown->font());
            // The least number of lines that could hold the text; breaking between words can only
            // add to it. An advance of 3000 at width 300 gives 10 lines, so with a line spacing of
            // 20 the text must be at least 199 high.
            const double lines = std::ceil(metrics.horizontalAdvance(text) / shown->width());
            QVERIFY2(shown->height() >= lines * metrics.lineSpacing() - 1,
                qPrintable(QStringLiteral("%1 high for %2 lines").arg(shown->height()).arg(lines)));
        }
        if (writer)
            writer->finish();
    }

    void clearErrorKeepsEverythingElse()
    {
        ChatState state;
        state.messages = { Message {} };
        state.error = "boom";
        state.currentStreamingText = "partial";
        // The error is the exception in copyWith: left out, it is cleared, while other fields left
        // out keep their values.
        const ChatState cleared = state.copyWith({});
        QCOMPARE(cleared.error, std::nullopt);
        QCOMPARE(cleared.messages.size(), 1);
        QCOMPARE(cleared.currentStreamingText, QString("partial"));
        // An error that is passed replaces the old one in the copy.
        QCOMPARE(state.copyWith({ .error = "again" }).error, std::optional<QString>("again"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatScreen)
#include "tst_chat_screen.moc"
