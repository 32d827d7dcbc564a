/*
 * Drives a conversation through three use cases and publishes every change by replacing the state
 * and emitting stateChanged. A successful initialize stores the session that sendMessage requires,
 * then starts the history load. Sending appends the user's message at once, gathers reply tokens
 * into the streaming text and finally turns them into an assistant message. The coroutines and
 * stream callbacks can outlive the notifier, so they hold their own copy of the m_alive flag and
 * test it before using this.
 */
#include "packages/chat/presentation/providers/chat_notifier.h"

#include "packages/core/clock/clock.h"

#include <QCoreApplication>

#include <coroutine>

namespace {

void chatNotifierLog(const QString& line)
{
    qDebug().noquote() << "[ChatNotifier] " + line;
}

// The end of a listened stream, for a coroutine to wait on. Plain members: a temporary with a
// destructor inside co_await is destroyed twice by this compiler.
struct StreamEnd {
    bool ended = false;
    // Empty until a coroutine suspends; it holds a single handle, so one StreamEnd serves one
    // waiting coroutine.
    std::coroutine_handle<> waiter;

    struct Awaiter {
        StreamEnd* end;
        // If the stream has already ended, the coroutine goes straight on, since no later finish
        // would resume it.
        bool await_ready() const noexcept { return end->ended; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { end->waiter = handle; }
        void await_resume() const noexcept { }
    };

    void finish()
    {
        // A second call is ignored, so the waiter is resumed at most once even if both the error
        // and the done callback run.
        if (ended)
            return;
        ended = true;
        if (const std::coroutine_handle<> handle = std::exchange(waiter, {})) {
            // Resumed from the event loop, never inside the stream's own delivery.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

} // namespace

ChatNotifier::ChatNotifier(std::shared_ptr<SendMessageStreaming> sendMessageStreaming,
    std::shared_ptr<CreateSession> createSession, std::shared_ptr<GetChatHistory> getChatHistory, QString userId,
    QObject* parent)
    : QObject(parent)
    , m_sendMessageStreaming(std::move(sendMessageStreaming))
    , m_createSession(std::move(createSession))
    , m_getChatHistory(std::move(getChatHistory))
    , m_userId(std::move(userId))
    , m_alive(std::make_shared<bool>(true))
{
}

// Clears the flag that waiting coroutines and stream callbacks share, so those still pending
// return without touching the destroyed object.
ChatNotifier::~ChatNotifier()
{
    *m_alive = false;
}

QCoro::Task<> ChatNotifier::initialize()
{
    // Copied into the coroutine's frame because m_alive cannot be read through this once the
    // notifier is gone. The use case is copied too, so it survives the wait.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<CreateSession> createSession = m_createSession;
    setState(m_state.copyWith({ .isLoading = true }));
    QCoro::Task<Result<Session>> creating = createSession->call({ m_userId });
    const Result<Session> result = co_await creating;
    if (!*alive)
        co_return;
    if (!result.isSuccess()) {
        chatNotifierLog(QStringLiteral("Session failed: ") + result.error().message());
        setState(m_state.copyWith({ .isLoading = false, .error = result.error().message() }));
        co_return;
    }
    const Session session = result.data();
    // The session is stored before the history is requested, and loading ends here. The history
    // task is not awaited, so the messages may arrive after initialize has completed.
    setState(m_state.copyWith({ .session = session, .isLoading = false }));
    loadChatHistory(session.id);
}

QCoro::Task<> ChatNotifier::loadChatHistory(QString sessionId)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<GetChatHistory> getChatHistory = m_getChatHistory;
    QCoro::Task<Result<QList<Message>>> loading = getChatHistory->call({ sessionId });
    const Result<QList<Message>> result = co_await loading;
    if (!*alive)
        co_return;
    // A loaded history replaces the whole message list. A failure is only logged: the list stays
    // as it was and no error is shown, as the session can still be used.
    if (result.isSuccess())
        setState(m_state.copyWith({ .messages = result.data() }));
    else
        chatNotifierLog(QStringLiteral("History failed: ") + result.error().message());
}

QCoro::Task<> ChatNotifier::sendMessage(QString text)
{
    if (!m_state.session || text.trimmed().isEmpty())
        co_return;
    const QString sessionId = m_state.session->id;

    Message user;
    user.id = timeBasedId();
    user.sessionId = sessionId;
    // Keeps the text as given, while the use case trims its own copy: " hi " is stored here with
    // its spaces and sent as "hi".
    user.content = text;
    user.sender = MessageSender::user;
    user.timestamp = Clock::instance().now();
    user.status = MessageStatus::completed;
    QList<Message> messages = m_state.messages;
    messages.append(user);
    // Shows the message before any reply arrives. Leaving out the error also clears one left from
    // an earlier exchange.
    setState(m_state.copyWith({ .messages = messages, .isStreaming = true, .currentStreamingText = QString() }));

    const std::shared_ptr<bool> alive = m_alive;
    auto end = std::make_shared<StreamEnd>();
    // Shared with the listener, which appends each token and publishes the sum: tokens "Hel" and
    // "lo" give "Hel", then "Hello".
    auto reply = std::make_shared<QString>();
    // Ends the streaming state with error (none to clear it) unless a final event ended it already.
    const auto stopStreaming = [this, alive](std::optional<QString> error) {
        // The isStreaming test protects an earlier outcome: after an error event has set its
        // message, the closing call with no error would otherwise erase it.
        if (*alive && m_state.isStreaming)
            setState(m_state.copyWith(
                { .isStreaming = false, .error = std::move(error), .currentStreamingText = QString() }));
    };

    EventStream<Result<StreamEvent>> events = m_sendMessageStreaming->call({ sessionId, text, m_userId });
    StreamSubscription subscription = events.listen(
        [this, alive, reply, sessionId, stopStreaming](const Result<StreamEvent>& result) {
            if (!*alive)
                return;
            // A failed result is an event within the stream, not its end. It shows the error and
            // stops the streaming state, but the coroutine goes on waiting for the stream to
            // close.
            if (!result.isSuccess()) {
                stopStreaming(result.error().message());
                return;
            }
            result.data().when(
                [&](const QString&, const QString& responseText, const std::optional<QString>& thinkingText,
                    const std::optional<QString>& messageId) {
                    Message assistant;
                    // Falls back to an id made from the clock when the event carries none.
                    assistant.id = messageId.value_or(timeBasedId());
                    assistant.sessionId = sessionId;
                    assistant.content = responseText;
                    assistant.sender = MessageSender::assistant;
                    assistant.timestamp = Clock::instance().now();
                    assistant.thinkingContent = thinkingText;
                    assistant.status = MessageStatus::completed;
                    QList<Message> list = m_state.messages;
                    list.append(assistant);
                    // The finished message and the empty streaming text go out in one state, so
                    // the reply is never shown twice. With isStreaming false, the stopStreaming
                    // call at the stream's close does nothing.
                    setState(m_state.copyWith(
                        { .messages = list, .isStreaming = false, .currentStreamingText = QString() }));
                },
                [&](const QString& message, const QVariant&) { stopStreaming(message); }, [](const AgentPhase&) {},
                [](const QString&) {},
                [&](const QString& token, StreamTokenType) {
                    *reply += token;
                    setState(m_state.copyWith({ .currentStreamingText = *reply }));
                });
        },
        [end, stopStreaming](const QString& error) {
            // The stream itself broke: the exchange ends with the cause shown.
            stopStreaming(error);
            end->finish();
        },
        [end, stopStreaming] {
            // A reply that closed without a final event must not leave the input disabled.
            stopStreaming(std::nullopt);
            end->finish();
        });
    // The local end pointer keeps the awaited object alive in this frame, and the subscription
    // stays in scope until the stream has ended.
    co_await StreamEnd::Awaiter { end.get() };
    subscription.cancel();
}

void ChatNotifier::clearError()
{
    // An empty change set is enough, because copyWith takes the error from the changes even when
    // none is given.
    setState(m_state.copyWith({}));
}

void ChatNotifier::setState(ChatState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

QString ChatNotifier::timeBasedId() const
{
    return QString::number(Clock::instance().nowMs());
}
