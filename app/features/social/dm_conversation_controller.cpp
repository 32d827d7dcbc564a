/*
 * Keeps one conversation on two message lists, a live one and a local one, and decides which is
 * shown. Opening runs through startLive, which settles the channel first and then brings in the
 * user, the listeners, the history and the socket; the listeners compare against m_channelId, so
 * it has to be final before they are set up. History pages, socket messages and outbox rows all
 * end in the live list, where a shared id joins them. Network work runs in coroutines that may
 * outlast the controller, so after a co_await the members are touched only once a QPointer shows
 * that it still exists.
 */
#include "app/features/social/dm_conversation_controller.h"

#include "app/config/feature_flags.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/social/dm_conversation_rules.h"
#include "app/features/social/dm_message_model.h"
#include "app/models/dm_content.h"
#include "app/services/api/clip_service.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/party_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "app/services/messaging/dm_outbox.h"
#include "app/utils/log_redaction.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {

// The sender of the user's own messages in a local conversation, which has no user id.
constexpr auto kLocalMe = "local-me";
constexpr auto kLocalContact = "local-contact";

// Takes the list by value, so the caller's page keeps its order and only this copy is turned
// round.
QList<DMMessage> oldestFirst(QList<DMMessage> newestFirst)
{
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

// Builds a row that needs no backend. The sender id is one of the two fixed names above, and the
// local model has kLocalMe as its current user, which is how the user's own rows are told from the
// contact's.
DMMessage localMessage(const QString& id, bool isMe, const QString& text, const IsoDateTime& at)
{
    DMMessage message;
    message.messageId = id;
    message.senderId = QLatin1String(isMe ? kLocalMe : kLocalContact);
    message.content = text;
    message.createdAt = at;
    return message;
}

} // namespace

// The initialisers depend on the order of the fields in the class: m_channelId reads m_args
// because args has been moved from by then, and m_shown needs m_model to exist. The live list
// counts as shown until a start finds the conversation to be local.
DmConversationController::DmConversationController(DmConversationArgs args, QObject* parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_channelId(m_args.channelId)
    , m_model(new DmMessageModel(this))
    , m_localModel(new DmMessageModel(this))
    , m_shown(m_model)
    , m_typingTimer(new ClockTimer(this))
{
    m_localModel->setLocal(true);
    m_localModel->setCurrentUserId(QString::fromLatin1(kLocalMe));
    // Single shot: the timer marks the pause after a typing frame and sends nothing itself. While
    // it runs, textChanged holds further frames back.
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(kTypingThrottleMs);
}

DmConversationController::~DmConversationController()
{
    // The connection stays open for the rest of the app; only this screen's listeners go.
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
}

void DmConversationController::start()
{
    // Set before the start-up coroutine runs, because followFlag does nothing until this is true.
    m_started = true;
    // Not awaited: it runs up to its first suspension and then goes on by itself, so the opening
    // is tracked without waiting for the network.
    initializeChat();
    track(QStringLiteral("dm_chat_opened"),
        { { QStringLiteral("contact_name"), m_args.contactName },
            { QStringLiteral("has_channel"), m_args.channelArn.has_value() } });
}

void DmConversationController::showLoaded(QList<DMMessage> messages, const QString& currentUserId)
{
    m_started = true;
    // Marks the live start as done, so followFlag does not run startLive and load a history over
    // these messages. m_historyLoaded and m_nextToken stay unset, which makes fetchMissed and
    // loadOlder return without a request.
    m_liveStarted = true;
    m_hasChannel = true;
    m_currentUserId = currentUserId;
    m_model->setCurrentUserId(currentUserId);
    m_model->setMessages(std::move(messages));
    m_isLoading = false;
    setupWebSocketCallbacks();
    emit changed();
}

bool DmConversationController::useLiveData() const
{
    return m_hasChannel && !FeatureFlags::isDmMockDataEnabled();
}

void DmConversationController::followFlag()
{
    if (!m_started)
        return;
    // Read once and used for both decisions below, so that starting and showing go by the same
    // mode.
    const bool live = useLiveData();
    // Only the first turn to live starts anything. Later turns just swap the lists, since the
    // listeners stay connected and go on filling the live list while the local one is shown.
    if (live && !m_liveStarted) {
        // The demo start had cleared this. It is set again because the live history has yet to be
        // loaded.
        m_isLoading = true;
        startLive();
    }
    show(live ? m_model : m_localModel);
}

void DmConversationController::show(DmMessageModel* model)
{
    // followFlag runs on each change of the input text, so an unchanged list must not send
    // signals, or the views would be told to rebuild while the user types.
    if (model == m_shown)
        return;
    m_shown = model;
    emit modelChanged();
    emit changed();
}

QCoro::Task<> DmConversationController::initializeChat()
{
    if (FeatureFlags::isDmMockDataEnabled()) {
        // A channel makes it live once the flag is off.
        m_hasChannel = m_args.channelArn.has_value();
        loadMockMessages();
        m_isLoading = false;
        show(m_localModel);
        emit changed();
        co_return;
    }
    co_await startLive();
}

QCoro::Task<> DmConversationController::startLive()
{
    QPointer<DmConversationController> self(this);
    // Set before the first co_await: a key pressed while the channel is being looked up calls
    // followFlag, which would otherwise start a second time.
    m_liveStarted = true;
    m_hasChannel = m_args.channelArn.has_value();
    // A person opened without a channel gets their direct channel, so messages reach them.
    if (!m_hasChannel && m_args.recipientUserId && !m_args.recipientUserId->isEmpty()) {
        const bool resolved = co_await resolveChannel();
        if (!self)
            co_return;
        m_hasChannel = resolved;
    }
    // Without a channel the conversation turns local. The demo messages are not filled in here, so
    // the list holds just what the user types, added by sendMockMessage.
    if (!m_hasChannel) {
        m_isLoading = false;
        show(m_localModel);
        emit changed();
        co_return;
    }
    show(m_model);
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    m_currentUserId = userId;
    m_model->setCurrentUserId(m_currentUserId);
    // The key for the declined invitations contains the user id, so they can be read only once the
    // user is known.
    if (m_currentUserId) {
        const QStringList declined = Preferences::instance().getStringList(declinedKey()).value_or(QStringList());
        m_model->setDeclinedPartyIds(QSet<QString>(declined.begin(), declined.end()));
    }
    // Listening starts before the history comes: what arrives meanwhile is merged by id.
    setupWebSocketCallbacks();
    // Comes before the history, so texts still in the outbox from an earlier opening show at once,
    // and takePage can then settle those that the page already contains.
    watchOutbox();
    co_await loadMessages();
    if (!self)
        co_return;
    co_await connectWebSocket();
}

QCoro::Task<bool> DmConversationController::resolveChannel()
{
    // Gives false for a missing token, a refused request and a destroyed controller alike. The
    // caller tests its own pointer before it uses the answer. The recipient must be set, which
    // startLive checks before calling.
    QPointer<DmConversationController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token)
        co_return false;
    const ApiResponse<DMChannel> channel
        = co_await DMService::instance().getOrCreateDirectChannel(*m_args.recipientUserId, *token);
    if (!self)
        co_return false;
    if (!channel.success() || !channel.data()) {
        qDebug().noquote() << "DM_CHAT: No direct channel, the conversation stays on this device: "
                + channel.error().value_or(QStringLiteral("Unknown error"));
        co_return false;
    }
    // Until now the field held the id the conversation was opened with. From here on, sending,
    // paging and the listeners' comparisons use the real channel.
    m_channelId = channel.data()->channelId;
    co_return true;
}

QCoro::Task<> DmConversationController::loadMessages()
{
    QPointer<DmConversationController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    // Without a token the request is left out, but loading still ends below, so the screen does
    // not stay in its loading state.
    if (token) {
        const ApiResponse<GetMessagesResponse> page = co_await DMService::instance().getMessages(m_channelId, *token);
        if (!self)
            co_return;
        if (page.success() && page.data()) {
            takePage(page.data()->messages);
            // The place in the history from which loadOlder goes on. None means that there are no
            // older pages.
            m_nextToken = page.data()->nextToken;
            // Opens the way for fetchMissed. Before this point a reconnection has nothing to catch
            // up on, as the first page is still to come.
            m_historyLoaded = true;
            emit scrollToEndRequested();
        } else {
            qDebug().noquote() << "Error loading messages: " + page.error().value_or(QStringLiteral("Unknown error"));
        }
    }
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> DmConversationController::fetchMissed()
{
    if (!m_historyLoaded)
        co_return;
    // A request during a running fetch leaves a mark instead of starting another. If three
    // reconnections come while one fetch runs, the loop goes round once more, not three times.
    if (m_fetchingMissed) {
        m_fetchAgain = true;
        co_return;
    }
    QPointer<DmConversationController> self(this);
    m_fetchingMissed = true;
    do {
        // Cleared before the request, not after it, so that a reconnection during the wait still
        // causes another round.
        m_fetchAgain = false;
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        if (!token)
            break;
        const ApiResponse<GetMessagesResponse> page = co_await DMService::instance().getMessages(m_channelId, *token);
        if (!self)
            co_return;
        // Only the messages are taken. Storing this page's nextToken would send loadOlder back to
        // the start of a history the user may already have scrolled through.
        if (page.success() && page.data())
            takePage(page.data()->messages);
    } while (m_fetchAgain);
    m_fetchingMissed = false;
}

void DmConversationController::setupWebSocketCallbacks()
{
    // The old listeners go first, so a second call replaces them; otherwise each message would be
    // handled twice.
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    ChimeMessagingService* messaging = &ChimeMessagingService::instance();
    m_subscriptions << connect(messaging, &ChimeMessagingService::messageStream, this, [this](const DMMessage& m) {
        qDebug().noquote() << "DM_CHAT: Got message - channel: " + LogRedaction::identifier(m.channelId)
                + ", expected: " + LogRedaction::identifier(m_channelId);
        // The service reports messages for the whole app, so those of other channels are dropped
        // here.
        if (m.channelId != m_channelId)
            return;
        // A new message is followed to the end, also by a reader looking at older messages.
        if (m_model->addLive(m))
            emit scrollToEndRequested();
        checkPartyStatuses();
    });
    m_subscriptions << connect(
        messaging, &ChimeMessagingService::messageUpdatedStream, this, [this](const DMMessage& m) {
            qDebug().noquote() << "DM_CHAT: Got message update - channel: " + LogRedaction::identifier(m.channelId)
                    + ", msgId: " + LogRedaction::identifier(m.messageId);
            if (m.channelId != m_channelId)
                return;
            // Only the text and the edit time are copied, so the reactions and the status of the
            // listed row stay as they are. An update for a message that is not listed changes
            // nothing.
            m_model->update(m.messageId, [&](DMMessage& listed) {
                listed.content = m.content;
                listed.editedAt = m.editedAt;
            });
        });
    // What came while the socket was down came over no socket: the newest page brings it.
    m_subscriptions << connect(messaging, &ChimeMessagingService::reconnected, this, [this] { fetchMissed(); });
}

void DmConversationController::watchOutbox()
{
    // These connections are not kept in m_subscriptions: setupWebSocketCallbacks leaves them
    // alone, and they end with this object, which is their context. The function does not clear
    // earlier ones, so it is meant to run once per controller.
    DmOutbox* outbox = &DmOutbox::instance();
    connect(outbox, &DmOutbox::changed, this, [this](const QString& channelId) {
        if (channelId == m_channelId)
            showOutbox();
    });
    connect(outbox, &DmOutbox::stored, this, [this](const QString& clientId, const DMMessage& message) {
        if (message.channelId != m_channelId)
            return;
        // The waiting row and the stored message have different ids, so merging by id would not
        // join them. The waiting row has to be removed, or the text would be listed twice.
        m_model->remove(DmOutbox::pendingId(clientId));
        m_model->addLive(message);
        emit scrollToEndRequested();
        track(QStringLiteral("dm_message_sent"),
            { { QStringLiteral("contact_name"), m_args.contactName }, { QStringLiteral("is_live"), true } });
    });
    connect(outbox, &DmOutbox::failed, this, [this](const QString& clientId, const QString& error) {
        // The signal carries no channel, so the entry is looked up to see whether the failure
        // belongs to this conversation.
        const std::optional<DmOutbox::Entry> entry = DmOutbox::instance().entry(clientId);
        if (!entry || entry->channelId != m_channelId)
            return;
        qDebug().noquote() << "Error sending message: " + error;
        emit snackBar(QStringLiteral("Failed to send message"), Tone::plain, kSnackBarMs);
    });
    // Shows what the outbox already holds, since its signals tell only of later changes.
    showOutbox();
}

void DmConversationController::showOutbox()
{
    const QList<DmOutbox::Entry> entries = DmOutbox::instance().entries(m_channelId);
    QSet<QString> pending;
    for (const DmOutbox::Entry& entry : entries) {
        const DMMessage row = DmOutbox::pendingMessage(entry, m_currentUserId.value_or(QString()));
        pending.insert(row.messageId);
        // A row already listed only gets its new status. The list scrolls to the end just for a
        // row that was added, so a change from sending to failed does not move the reader.
        if (!m_model->update(row.messageId, [&](DMMessage& listed) { listed.status = row.status; })
            && m_model->addLive(row))
            emit scrollToEndRequested();
    }
    // Entries that left the outbox: stored (their message took their place) or forgotten.
    for (const DMMessage& listed : QList<DMMessage>(m_model->messages())) {
        if (listed.messageId.startsWith(DmOutbox::pendingId(QString())) && !pending.contains(listed.messageId))
            m_model->remove(listed.messageId);
    }
    emit changed();
}

void DmConversationController::takePage(const QList<DMMessage>& newestFirst)
{
    // The model takes messages oldest first while the backend lists them newest first, hence the
    // turn.
    m_model->merge(oldestFirst(newestFirst));
    // Messages of the page that stand for the outbox's entries settle them.
    for (const DMMessage& message : newestFirst) {
        if (DmOutbox::clientIdOf(message))
            DmOutbox::instance().settle(message);
    }
    checkPartyStatuses();
}

QCoro::Task<> DmConversationController::connectWebSocket()
{
    QPointer<DmConversationController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token) {
        qDebug() << "DM_WS: No token available, cannot connect WebSocket";
        co_return;
    }
    qDebug().noquote() << "DM_WS: Connecting WebSocket for channel " + LogRedaction::identifier(m_channelId) + "...";
    // Nothing of the controller is used after this wait, so no pointer check follows. The log line
    // needs only the local result.
    const bool connected = co_await ChimeMessagingService::instance().connect(*token);
    qDebug().noquote() << "DM_WS: WebSocket connect result: " + QVariant(connected).toString();
}

void DmConversationController::loadMockMessages()
{
    const IsoDateTime now = IsoDateTime::now();
    // Turns an age in seconds into a time before now. For example, 183600 seconds is 51 hours, so
    // the first message is a little over two days old, and 100800 seconds puts the last one 28
    // hours back.
    const auto ago = [&](qint64 seconds) {
        return IsoDateTime::fromMicrosecondsSinceEpoch(
            now.microsecondsSinceEpoch() - seconds * 1'000'000, IsoDateTime::Zone::Local);
    };
    m_localModel->setMessages({
        localMessage(QStringLiteral("1"), false, QStringLiteral("Hey! How are you doing?"), ago(183600)),
        localMessage(QStringLiteral("2"), true, QStringLiteral("I'm doing great! Just finished work. How about you?"),
            ago(183300)),
        localMessage(QStringLiteral("3"), false,
            QStringLiteral("Same here! That video call yesterday was really fun 😊"), ago(183000)),
        localMessage(
            QStringLiteral("4"), true, QStringLiteral("Yeah it was! We should do it again sometime"), ago(182700)),
        localMessage(QStringLiteral("5"), false, QStringLiteral("Definitely! Are you free this weekend?"), ago(104400)),
        localMessage(
            QStringLiteral("6"), true, QStringLiteral("Let me check my schedule and get back to you"), ago(102600)),
        localMessage(QStringLiteral("7"), false, QStringLiteral("Sounds good! No rush 👍"), ago(100800)),
    });
}

void DmConversationController::textChanged(const QString& text)
{
    m_inputText = text;
    // The flag may have changed since the last key, so the mode is brought up to date before
    // deciding whether a frame may go out.
    followFlag();
    // At most one frame per kTypingThrottleMs: with keys at 0, 1000 and 2900 ms only the first
    // sends one, and a key at 3100 ms sends the next. Emptying the field sends none.
    if (!useLiveData() || text.isEmpty() || m_typingTimer->isActive())
        return;
    ChimeMessagingService::instance().sendTypingIndicator(m_channelId);
    m_typingTimer->start();
}

bool DmConversationController::isSending() const
{
    return m_isSending || (useLiveData() && DmOutbox::instance().isSending(m_channelId));
}

void DmConversationController::sendMessage()
{
    // A trimmed copy, not a reference to m_inputText: a listener of inputReplaced may call
    // textChanged and change that field while the text is still being sent.
    const QString text = m_inputText.trimmed();
    // Comes before the isSending check, which asks the outbox only when the conversation is live.
    followFlag();
    if (text.isEmpty() || isSending())
        return;
    // Tested first, so that while a message is being edited the text changes that message and is
    // not sent as a new one.
    if (m_editingMessageId)
        saveMessageEdit(text);
    else if (useLiveData())
        sendRealMessage(text);
    else
        sendMockMessage(text);
}

void DmConversationController::sendRealMessage(const QString& text)
{
    emit inputReplaced(QString(), true);
    // Shown at once as sending; the outbox keeps it, and its text, whatever becomes of this screen.
    DmOutbox::instance().send(m_channelId, text);
}

void DmConversationController::retrySend(const QString& messageId)
{
    const std::optional<DMMessage> message = m_model->message(messageId);
    // Only a failed row can be sent again; a second tap, after the row has gone back to sending,
    // does nothing.
    if (!message || message->status != DMMessageStatus::failed)
        return;
    if (const std::optional<QString> clientId = DmOutbox::clientIdOf(*message))
        DmOutbox::instance().retry(*clientId);
}

void DmConversationController::sendMockMessage(const QString& text)
{
    emit inputReplaced(QString(), true);
    // The time in milliseconds serves as the id, as no backend gives one.
    m_localModel->addLive(localMessage(QString::number(Clock::instance().nowMs()), true, text, IsoDateTime::now()));
    emit scrollToEndRequested();
    track(QStringLiteral("dm_message_sent"),
        { { QStringLiteral("contact_name"), m_args.contactName }, { QStringLiteral("is_live"), false } });
}

void DmConversationController::enterEditMode(const QString& messageId)
{
    const std::optional<DMMessage> message = m_model->message(messageId);
    if (!message)
        return;
    // The text and the edit time are kept next to the id: the first shows whether anything was
    // changed, and both are needed to undo an edit that is refused.
    m_editingMessageId = message->messageId;
    m_contentBeforeEdit = message->content;
    m_editedAtBeforeEdit = message->editedAt;
    emit inputReplaced(message->content, true);
    emit changed();
}

void DmConversationController::cancelEditMode()
{
    m_editingMessageId.reset();
    m_contentBeforeEdit.reset();
    m_editedAtBeforeEdit.reset();
    emit inputReplaced(QString(), false);
    emit changed();
}

QCoro::Task<> DmConversationController::saveMessageEdit(QString text)
{
    QPointer<DmConversationController> self(this);
    // Must be set, which sendMessage checks. It is copied, like the two values below, because
    // cancelEditMode clears the fields long before the answer arrives.
    const QString messageId = *m_editingMessageId;
    // A message no longer listed or a text left as it was ends the edit without a request.
    if (!m_model->message(messageId) || text == m_contentBeforeEdit) {
        cancelEditMode();
        co_return;
    }
    const QString before = m_contentBeforeEdit.value_or(QString());
    const std::optional<IsoDateTime> editedBefore = m_editedAtBeforeEdit;
    // Shown as edited at once. The answer later puts the stored values in place of these, or
    // rollbackEdit brings the old ones back.
    m_model->update(messageId, [&](DMMessage& m) {
        m.content = text;
        m.editedAt = IsoDateTime::now();
    });
    cancelEditMode();
    // Makes isSending true, so sendMessage takes no further text until the edit is settled.
    setSending(true);
    // Starts out as failed, so a missing token or an answer without an error text still ends in
    // the rollback and this message. Only a stored edit clears it.
    std::optional<QString> failure = QStringLiteral("Failed to edit message");
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token) {
        qDebug() << "Error editing message: no session token";
    } else {
        // Built before the await: a temporary of a conditional inside a co_await expression is
        // destroyed twice by GCC 12.
        std::optional<QString> expected;
        // Taken from the time kept before the edit, because the listed row already carries the new
        // one. A message that had not been edited before sends none.
        if (editedBefore)
            expected = editedBefore->toString();
        const ApiResponse<DMMessage> stored
            = co_await DMService::instance().editMessage(m_channelId, text, expected, messageId, *token);
        if (!self)
            co_return;
        if (stored.success() && stored.data()) {
            failure.reset();
            m_model->update(messageId, [&](DMMessage& m) {
                m.content = stored.data()->content;
                m.editedAt = stored.data()->editedAt;
            });
            track(QStringLiteral("dm_message_edited"),
                { { QStringLiteral("contact_name"), m_args.contactName },
                    { QStringLiteral("message_id"), messageId } });
        } else if (stored.error()) {
            failure = *stored.error();
        }
    }
    if (failure) {
        rollbackEdit(messageId, before, editedBefore);
        emit snackBar(*failure, Tone::plain, kSnackBarMs);
    }
    // Reached after success and failure alike; without it the conversation would go on counting as
    // sending.
    setSending(false);
}

void DmConversationController::rollbackEdit(
    const QString& messageId, const QString& content, const std::optional<IsoDateTime>& editedAt)
{
    m_model->update(messageId, [&](DMMessage& m) {
        m.content = content;
        m.editedAt = editedAt;
    });
}

// The ids are taken by value because the coroutine still needs them after its waits, when the
// caller's strings may be gone.
QCoro::Task<> DmConversationController::toggleReaction(QString messageId, QString emoji)
{
    QPointer<DmConversationController> self(this);
    const QString me = m_currentUserId.value_or(QString());
    const std::optional<DMMessage> message = m_model->message(messageId);
    if (!message)
        co_return;
    const std::optional<MessageReaction> reaction = message->getReaction(emoji);
    // Decided once, before the waits. The request, the change to the list and the tracked event
    // all follow this value, even if the message changes meanwhile.
    const bool remove = reaction && reaction->userIds.contains(me);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token)
        co_return;
    DMService& dm = DMService::instance();
    // Only a starting value; one of the two branches below replaces it.
    ApiResponse<std::monostate> answer = ApiResponse<std::monostate>::error(QString());
    if (remove)
        answer = co_await dm.removeReaction(m_channelId, emoji, messageId, *token);
    else
        answer = co_await dm.addReaction(m_channelId, emoji, messageId, *token);
    if (!self)
        co_return;
    // A refused reaction is not shown as if it had been taken.
    if (!answer.success()) {
        qDebug().noquote() << "Error toggling reaction: " + answer.error().value_or(QStringLiteral("Unknown error"));
        emit snackBar(QStringLiteral("Failed to update reaction"), Tone::plain, kSnackBarMs);
        co_return;
    }
    m_model->update(messageId, [&](DMMessage& m) {
        m.reactions = updateReactionsLocally(m.reactions.value_or(QList<MessageReaction>()), emoji, me, remove);
    });
    track(remove ? QStringLiteral("dm_reaction_removed") : QStringLiteral("dm_reaction_added"),
        { { QStringLiteral("emoji"), emoji }, { QStringLiteral("message_id"), messageId } });
}

void DmConversationController::toggleMessageSearch()
{
    m_isSearching = !m_isSearching;
    // Closing the search also clears its query, or the list would stay filtered with no search
    // field to show why.
    if (!m_isSearching)
        m_model->setSearchQuery(QString());
    track(QStringLiteral("dm_menu_search_toggled"), { { QStringLiteral("enabled"), m_isSearching } });
    emit changed();
}

void DmConversationController::setSearchText(const QString& text)
{
    m_model->setSearchQuery(text);
}

QCoro::Task<> DmConversationController::loadOlder()
{
    // Scrolling can ask many times in a row; the flag lets one request run at a time.
    if (!m_nextToken || m_loadingOlder || !useLiveData())
        co_return;
    QPointer<DmConversationController> self(this);
    m_loadingOlder = true;
    emit changed();
    // Copied, so the request does not depend on the member while it waits.
    const QString pageToken = *m_nextToken;
    if (const std::optional<QString> token = co_await UserSession::instance().token(); self && token) {
        const ApiResponse<GetMessagesResponse> page
            = co_await DMService::instance().getMessages(m_channelId, *token, pageToken);
        if (!self)
            co_return;
        if (page.success() && page.data()) {
            // Moves on only after a page has come. A failed request keeps the old token, so the
            // next scroll asks for the same page again.
            m_nextToken = page.data()->nextToken;
            takePage(page.data()->messages);
        }
    }
    if (!self)
        co_return;
    m_loadingOlder = false;
    emit changed();
}

void DmConversationController::checkPartyStatuses()
{
    for (const DMMessage& message : m_model->messages()) {
        if (DMContent::kindOf(message.content) != DMContentKind::partyInvite
            || (m_currentUserId && message.isFromMe(*m_currentUserId)))
            continue;
        // An invitation that cannot be read gives an empty party id and is passed over.
        const QString partyId = DMPartyInvite::read(message.content).value_or(DMPartyInvite {}).partyId;
        if (partyId.isEmpty() || m_checkedParties.contains(partyId))
            continue;
        // Noted before the request starts, so two invitations to the same party, or a later page
        // with the same one, lead to a single question.
        m_checkedParties.insert(partyId);
        checkPartyStatus(partyId);
    }
}

QCoro::Task<> DmConversationController::checkPartyStatus(QString partyId)
{
    QPointer<DmConversationController> self(this);
    m_model->setPartyStatus(partyId, QStringLiteral("loading"));
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token)
        co_return;
    const std::optional<Json> status = co_await PartyService::getPartyStatus(partyId, *token);
    if (!self)
        co_return;
    // The tests run from left to right and stop at the first that fails, so the value is read only
    // from an object with a text status. Anything else, a missing answer included, shows the
    // invitation as expired.
    const bool known = status && status->is_object() && status->contains("status") && (*status)["status"].is_string();
    m_model->setPartyStatus(partyId, known ? (*status)["status"].get<QString>() : QStringLiteral("expired"));
}

QCoro::Task<> DmConversationController::acceptPartyInvite(QString partyId, QString intent)
{
    QPointer<DmConversationController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token)
        co_return;
    // The join reports its own failures.
    const std::optional<Json> joined = co_await PartyService::joinParty(partyId, *token);
    // The lobby opens only after a join that went through.
    if (!self || !joined)
        co_return;
    track(QStringLiteral("party_invite_accepted_from_dm"),
        { { QStringLiteral("party_id"), partyId }, { QStringLiteral("intent"), intent } });
    emit partyLobbyRequested(intent, partyId);
}

void DmConversationController::declinePartyInvite(const QString& partyId, const QString& intent)
{
    track(QStringLiteral("party_invite_declined_from_dm"),
        { { QStringLiteral("party_id"), partyId }, { QStringLiteral("intent"), intent } });
    // The card changes at once through the model; the stored list below matters only for later
    // openings.
    m_model->addDeclinedPartyId(partyId);
    // Kept for the account, so the invitation stays declined when the conversation opens again.
    if (m_currentUserId) {
        QStringList declined = Preferences::instance().getStringList(declinedKey()).value_or(QStringList());
        // Keeps each party once in the stored list, however often its invitation is declined.
        if (!declined.contains(partyId)) {
            declined.append(partyId);
            Preferences::instance().setStringList(declinedKey(), declined);
        }
    }
    emit snackBar(QStringLiteral("Invite declined"), Tone::plain, kSnackBarMs);
}

QCoro::Task<> DmConversationController::handleClipConsent(QString clipId, bool approved)
{
    if (clipId.isEmpty())
        co_return;
    QPointer<DmConversationController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    const ApiResponse<Json> consent = co_await ClipService::instance().updateConsent(approved, clipId, *token);
    if (!self)
        co_return;
    if (!consent.success() || !consent.data()) {
        emit snackBar(
            QStringLiteral("Failed to update consent: ") + consent.error().value_or(QStringLiteral("Unknown error")),
            Tone::plain, kSnackBarMs);
        co_return;
    }
    // Marked only after the backend has taken the consent, so a refused one can be answered again.
    // The answer then also goes into the conversation as a message.
    m_model->addAnsweredClipId(clipId);
    co_await DMService::instance().sendMessage(m_channelId, DMContent::clipAnswer(clipId, approved), *token);
    if (!self)
        co_return;
    if (approved)
        emit snackBar(QStringLiteral("Clip approved! It will appear in the Reels feed."), Tone::success, kSnackBarMs);
    else
        emit snackBar(QStringLiteral("Clip declined."), Tone::plain, kSnackBarMs);
}

void DmConversationController::setSending(bool sending)
{
    m_isSending = sending;
    emit changed();
}

QString DmConversationController::declinedKey() const
{
    // One list per account on the device: for a user id "u42" the key is
    // "declined_party_invites_u42". Callers check that the user is known first, so accounts do not
    // share a list.
    return QStringLiteral("declined_party_invites_") + m_currentUserId.value_or(QString());
}

void DmConversationController::track(const QString& event, const QVariantMap& properties) const
{
    MixpanelAnalyticsService::instance().track(event, properties);
}
