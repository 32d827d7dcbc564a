/*
 * Keeps the chat of one call in memory and moves text and typing state between the shared input,
 * the messenger and the views. An outgoing text goes through sendChatMessage, which records it
 * first and then hands it to the messenger or, without one, schedules a canned reply. The
 * partner's data comes in through handleChatMessage and handleTypingMessage. Records from both
 * sides pass through appendRecord, whose messagesChanged signal tells the views. The own typing
 * state follows the edits and one idle timer.
 */
#include "app/features/call/in_call/chat_feature.h"

#include "app/services/call/in_call_messenger.h"
#include "app/utils/log_redaction.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>

#include <array>

namespace {

// The sends are not awaited; the frame keeps the messenger alive until the send is over.
QCoro::Task<> chatSendText(std::shared_ptr<InCallMessenger> messenger, QString text)
{
    // The text is a parameter by value for the same reason: the caller goes on after the first
    // suspension, and a reference to its string could dangle by then.
    co_await messenger->sendChatMessage(std::move(text));
}

QCoro::Task<> chatSendTyping(std::shared_ptr<InCallMessenger> messenger, bool typing)
{
    co_await messenger->sendTypingIndicator(typing);
}

} // namespace

ChatFeature::ChatFeature(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

void ChatFeature::setInput(const QString& text)
{
    if (m_input == text)
        return;
    m_input = text;
    emit inputChanged();
}

QString ChatFeature::mockReply(int localSecond)
{
    static const std::array<QString, 6> replies { QStringLiteral("Haha that's so true!"),
        QStringLiteral("I totally agree!"), QStringLiteral("Really? Tell me more!"),
        QStringLiteral("That's interesting!"), QStringLiteral("No way!"), QStringLiteral("I love that!") };
    // In C++ the remainder of a negative number is negative, so 6 is added before the second
    // modulo: -1 gives (-1 + 6) % 6 = 5, and 59 gives (5 + 6) % 6 = 5 as well.
    return replies[static_cast<std::size_t>(((localSecond % 6) + 6) % 6)];
}

// Tries the room's name, then the first participant's "name", then the fixed word. An empty room
// name falls through to the next source, but a participant's name that is empty without being null
// is returned as it is.
QString ChatFeature::partnerName() const
{
    if (const std::optional<QString> name = m_hooks.getPartnerName(); name && !name->isEmpty())
        return *name;
    const QList<QVariantMap> participants = m_hooks.getParticipants();
    if (!participants.isEmpty()) {
        const QVariant name = participants.first().value(QStringLiteral("name"));
        if (name.isValid() && !name.isNull())
            return name.toString();
    }
    return QStringLiteral("Partner");
}

QString ChatFeature::stamp() const
{
    return m_hooks.formatDuration(m_hooks.getCallElapsed());
}

void ChatFeature::appendRecord(Record record)
{
    m_messages.append(std::move(record));
    emit messagesChanged();
}

void ChatFeature::sendTyping(bool typing)
{
    if (std::shared_ptr<InCallMessenger> messenger = m_hooks.getMessenger())
        chatSendTyping(std::move(messenger), typing);
}

// Signals and sends on each call, even if the flag already has this value. Callers therefore test
// m_isLocalTyping first, or know it is on, as the idle timer does.
void ChatFeature::setLocalTyping(bool typing)
{
    m_isLocalTyping = typing;
    emit typingChanged();
    sendTyping(typing);
}

void ChatFeature::cancelTypingTimer()
{
    // 0 stands for no pending timer.
    if (m_typingTimer != 0)
        Clock::instance().cancel(m_typingTimer);
    m_typingTimer = 0;
}

void ChatFeature::sendChatMessage()
{
    const QString text = m_input.trimmed();
    if (text.isEmpty())
        return;
    const QString timestamp = stamp();
    appendRecord({ m_hooks.getLocalName(), text, timestamp });
    // The trimmed copy in text is unaffected by this. setInput leaves the typing state alone, so
    // the steps after it have to end the typing.
    setInput(QString());
    // The partner hears the typing end before the message itself.
    cancelTypingTimer();
    if (m_isLocalTyping)
        setLocalTyping(false);
    HapticFeedback::mediumImpact();
    qDebug().noquote() << QStringLiteral("💬 Sent chat message: ") + LogRedaction::personal(text)
            + QStringLiteral(" at ") + timestamp;
    if (std::shared_ptr<InCallMessenger> messenger = m_hooks.getMessenger()) {
        chatSendText(std::move(messenger), text);
        return;
    }
    // Bound to the feature: a room that has closed gets no reply.
    Clock::instance().schedule(kMockReplyMs, this, [this] {
        if (!m_hooks.isMounted())
            return;
        const QString reply = mockReply(Clock::instance().now().toLocalTime().time().second());
        // Stamp and partner name are taken when the reply comes, not when the message was sent: a
        // text sent at 01:15 is answered at about 01:17.
        const QString timestamp = stamp();
        appendRecord({ partnerName(), reply, timestamp });
        qDebug().noquote() << QStringLiteral("Received mock chat message: ") + LogRedaction::personal(reply)
                + QStringLiteral(" at ") + timestamp;
    });
}

// A null or empty text is dropped silently. White space is neither trimmed nor refused, unlike in
// sendChatMessage.
void ChatFeature::handleChatMessage(const Json& data)
{
    const Json value = WireJson::valueOr(data, "text", Json());
    if (value.is_null())
        return;
    if (!value.is_string())
        throw JsonFormatError(QStringLiteral("\"text\" is %1, not text").arg(WireJson::kindName(value)));
    const QString text = WireJson::text(value);
    if (text.isEmpty())
        return;
    const QString timestamp = stamp();
    const QString name = partnerName();
    if (!m_hooks.isMounted())
        return;
    appendRecord({ name, text, timestamp });
    if (!showMessages)
        ++unreadCount;
    // messagesChanged went out while unreadCount still had its old value, so this call comes after
    // the count.
    m_hooks.onChanged();
    HapticFeedback::lightImpact();
    qDebug().noquote() << QStringLiteral("💬 Received chat message from %1: %2 (unread: %3)")
                              .arg(LogRedaction::personal(name), LogRedaction::personal(text))
                              .arg(unreadCount);
}

void ChatFeature::handleTypingMessage(const Json& data)
{
    const Json value = WireJson::valueOr(data, "isTyping", Json());
    if (!value.is_null() && !value.is_boolean())
        throw JsonFormatError(QStringLiteral("\"isTyping\" is %1, not a boolean").arg(WireJson::kindName(value)));
    // A null value counts as not typing and switches the partner's flag off.
    const bool typing = value.is_boolean() && value.get<bool>();
    if (!m_hooks.isMounted())
        return;
    m_isPartnerTyping = typing;
    emit typingChanged();
    qDebug().noquote() << QStringLiteral("⌨️ Partner typing: ")
            + (typing ? QStringLiteral("true") : QStringLiteral("false"));
}

// The partner hears of the typing at the first character; further edits just restart the idle
// timer. With edits at 0, 500 and 1500 ms, true is sent at 0 and false at 3500 ms. Emptying the
// field ends the typing at once.
void ChatFeature::handleLocalTypingChanged(const QString& text)
{
    // White space counts as typing.
    const bool counts = !text.isEmpty();
    if (counts && !m_isLocalTyping)
        setLocalTyping(true);
    cancelTypingTimer();
    if (counts) {
        m_typingTimer = Clock::instance().schedule(kTypingIdleMs, this, [this] {
            // This timer has fired, so its id is dropped before a later cancelTypingTimer could
            // use it.
            m_typingTimer = 0;
            setLocalTyping(false);
        });
    } else if (m_isLocalTyping) {
        setLocalTyping(false);
    }
}
