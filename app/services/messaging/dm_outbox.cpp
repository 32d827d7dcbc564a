/*
 * Holds the messages being sent, in memory, until the backend has stored them or the user changes.
 * send and retry put an entry in the sending state and start deliver, which makes the request and
 * ends in stored or failed. settle can remove an entry earlier, when a message carrying its client
 * id turns up by another route. The list can therefore change while deliver is suspended, and
 * entries are looked up again by client id instead of being held by pointer.
 */
#include "app/services/messaging/dm_outbox.h"

#include "app/core/session/user_session.h"
#include "app/services/api/dm_service.h"
#include "app/utils/log_redaction.h"
#include "app/utils/uuid_generator.h"

#include <QDebug>
#include <QPointer>

namespace {

constexpr auto kPendingPrefix = "outbox:";

void outboxLog(const QString& line)
{
    qDebug().noquote() << "DM_OUTBOX: " + line;
}

} // namespace

DmOutbox& DmOutbox::instance()
{
    static auto* outbox = new DmOutbox;
    return *outbox;
}

DmOutbox::DmOutbox()
{
    connect(&UserSession::instance(), &UserSession::changed, this, &DmOutbox::onSessionChanged);
}

QString DmOutbox::send(const QString& channelId, const QString& content)
{
    // The outbox may have been created after sign-in and so have missed the signal. Catching up
    // first files the entry under the current user; under an outdated id it would be wiped at the
    // next session change.
    onSessionChanged();
    Entry entry { UuidGenerator::generateV4(), channelId, content, IsoDateTime::now(), State::sending };
    const QString clientId = entry.clientId;
    m_entries.append(std::move(entry));
    // Sent before delivery begins, so listeners see the entry as sending before they see its
    // outcome.
    emit changed(channelId);
    deliver(clientId);
    return clientId;
}

void DmOutbox::retry(const QString& clientId)
{
    Entry* entry = find(clientId);
    // A second retry finds the entry in the sending state and stops here, so one entry does not
    // get two requests at once. The client id stays the same across tries.
    if (!entry || entry->state != State::failed)
        return;
    entry->state = State::sending;
    emit changed(entry->channelId);
    deliver(clientId);
}

QList<DmOutbox::Entry> DmOutbox::entries(const QString& channelId) const
{
    QList<Entry> kept;
    for (const Entry& entry : m_entries) {
        // Entries are appended as they are sent, so the copies come out in sending order.
        if (entry.channelId == channelId)
            kept << entry;
    }
    return kept;
}

std::optional<DmOutbox::Entry> DmOutbox::entry(const QString& clientId) const
{
    for (const Entry& entry : m_entries) {
        if (entry.clientId == clientId)
            return entry;
    }
    return std::nullopt;
}

bool DmOutbox::isSending(const QString& channelId) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
        [&](const Entry& e) { return e.channelId == channelId && e.state == State::sending; });
}

void DmOutbox::settle(const DMMessage& message)
{
    const std::optional<QString> clientId = clientIdOf(message);
    // A message from elsewhere, or one already settled, has no entry here, so seeing the same
    // message twice has no further effect.
    if (!clientId || !find(*clientId))
        return;
    // Copied before the removal, which destroys the entry that holds it.
    const QString channelId = find(*clientId)->channelId;
    m_entries.removeIf([&](const Entry& e) { return e.clientId == *clientId; });
    emit stored(*clientId, message);
    emit changed(channelId);
}

std::optional<QString> DmOutbox::clientIdOf(const DMMessage& message)
{
    if (!message.metadata || !message.metadata->is_object())
        return std::nullopt;
    const auto found = message.metadata->find(kClientIdKey);
    if (found == message.metadata->end() || !found->is_string())
        return std::nullopt;
    return found->get<QString>();
}

DMMessage DmOutbox::pendingMessage(const Entry& entry, const QString& senderId)
{
    DMMessage message;
    message.messageId = pendingId(entry.clientId);
    message.channelId = entry.channelId;
    message.senderId = senderId;
    message.content = entry.content;
    message.createdAt = entry.createdAt;
    message.status = entry.state == State::failed ? DMMessageStatus::failed : DMMessageStatus::sending;
    // The client id travels in the metadata, as clientIdOf expects, so a pending message can be
    // matched with its entry just as a stored one can.
    message.metadata = Json { { kClientIdKey, entry.clientId } };
    return message;
}

QString DmOutbox::pendingId(const QString& clientId)
{
    return QLatin1String(kPendingPrefix) + clientId;
}

QCoro::Task<> DmOutbox::deliver(QString clientId)
{
    QPointer<DmOutbox> self(this);
    // A copy, since the coroutine suspends below and a pointer into m_entries could dangle by
    // then.
    const std::optional<Entry> sending = entry(clientId);
    if (!sending)
        co_return;
    // Stays the reported reason when the token is missing or empty, as no request is made then.
    QString error = QStringLiteral("No session");
    std::optional<DMMessage> message;
    if (const std::optional<QString> token = co_await UserSession::instance().token(); token && !token->isEmpty()) {
        // One POST: the request core never repeats a send that got no answer in time.
        const ApiResponse<DMMessage> answer
            = co_await DMService::instance().sendMessage(sending->channelId, sending->content, *token, clientId);
        if (answer.success() && answer.data())
            message = *answer.data();
        else
            error = answer.error().value_or(QStringLiteral("Unknown error"));
    }
    Entry* entry = self ? find(clientId) : nullptr;
    // Settled by a page meanwhile, or forgotten with the session.
    if (!entry)
        co_return;
    if (message) {
        const QString channelId = entry->channelId;
        // Removed before the signals, so a listener that reads the entries on stored does not find
        // the message pending as well.
        m_entries.removeIf([&](const Entry& e) { return e.clientId == clientId; });
        outboxLog(QStringLiteral("Stored %1 as %2")
                      .arg(LogRedaction::identifier(clientId), LogRedaction::identifier(message->messageId)));
        emit stored(clientId, *message);
        emit changed(channelId);
        co_return;
    }
    outboxLog(QStringLiteral("Sending %1 failed: ").arg(LogRedaction::identifier(clientId)) + error);
    entry->state = State::failed;
    // Copied before failed is emitted, because a slot may change m_entries and leave the entry
    // pointer invalid.
    const QString channelId = entry->channelId;
    emit failed(clientId, error);
    emit changed(channelId);
}

// The pointer leads into m_entries and holds only until that list changes.
DmOutbox::Entry* DmOutbox::find(const QString& clientId)
{
    for (Entry& entry : m_entries) {
        if (entry.clientId == clientId)
            return &entry;
    }
    return nullptr;
}

void DmOutbox::onSessionChanged()
{
    const UserSession& session = UserSession::instance();
    // An id without a token counts as signed out.
    const std::optional<QString> userId = session.heldToken() ? session.heldUserId() : std::nullopt;
    if (userId == m_userId)
        return;
    // The entries belong to the user who wrote them.
    const QList<Entry> forgotten = m_userId ? std::exchange(m_entries, {}) : QList<Entry>();
    // The list is already empty and the user updated when changed goes out, so slots see the new
    // state. Entries written while no user was known are kept when one appears. A channel with
    // three forgotten entries is announced three times.
    m_userId = userId;
    for (const Entry& entry : forgotten)
        emit changed(entry.channelId);
}
