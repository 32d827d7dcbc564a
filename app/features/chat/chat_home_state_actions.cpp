// The long-press actions of the companion chat's messages: copy, save, delete and report.
#include "app/features/chat/chat_home_state.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/services/api/chat_service.h"
#include "app/services/tts_service.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

namespace {

constexpr auto kChatHomeSource = "chat_home";
// The report form mutes the reply audio; closing it turns it up again to the player's usual level.
constexpr double kRestoredSpeechVolume = 3.0;

// A record holding both a user text and a reply is labelled "user", because the user text decides.
QString messageTypeOf(const ChatDisplayMessagesResponse& message)
{
    return ChatHomeState::isAssistantMessage(message) ? QStringLiteral("assistant") : QStringLiteral("user");
}

// Makes an absent text and an empty one the same, so callers need only test isEmpty().
QString textOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// A message sent on this screen holds its time in milliseconds, one from the backend in seconds;
// the backend is always given seconds.
double chatActionSeconds(double timestamp)
{
    // 1700000000000 is above 1e12, so it is taken as milliseconds and becomes 1700000000; a value
    // of 1700000000 is below it and passes unchanged.
    return timestamp > 1e12 ? timestamp / 1000.0 : timestamp;
}

void postNotice(const char* text, AppNotices::Kind kind)
{
    AppNotices::instance().post(QString::fromUtf8(text), kind);
}

// The floating snack bar of a done action, in place of the one on screen, for 2 s.
void postDone(const char* text, AppNotices::SnackBar::Icon icon = AppNotices::SnackBar::Icon::none)
{
    AppNotices::instance().postSnackBar(
        QString::fromUtf8(text), { .icon = icon, .durationMs = 2000, .hidesCurrent = true });
}

} // namespace

bool ChatHomeState::isAssistantMessage(const ChatDisplayMessagesResponse& message)
{
    // Neither text is trimmed here, unlike in messageCopyText(), so a user text of a single space
    // still makes the record the user's.
    return !textOrEmpty(message.responseText).isEmpty() && textOrEmpty(message.messageText).isEmpty();
}

std::optional<QString> ChatHomeState::messageCopyText(const ChatDisplayMessagesResponse& message)
{
    // The order decides for a record with several texts. Trimming serves the test only: with "  "
    // as user text and " Hi " as reply, " Hi " is returned with its spaces.
    for (const std::optional<QString>& text : { message.messageText, message.responseText, message.fullText }) {
        if (text && !text->trimmed().isEmpty())
            return *text;
    }
    return std::nullopt;
}

bool ChatHomeState::beginMessageActions(int index)
{
    if (!isMounted() || index < 0 || index >= m_messages.size())
        return false;
    const ChatDisplayMessagesResponse& message = m_messages.at(index);
    HapticFeedback::mediumImpact();
    mixpanelAnalytics().track(QStringLiteral("message_long_pressed"),
        QVariantMap { { QStringLiteral("message_type"), messageTypeOf(message) },
            { QStringLiteral("is_saved"), message.saved },
            { QStringLiteral("can_report"), isAssistantMessage(message) },
            { QStringLiteral("already_reported"), message.reported },
            { QStringLiteral("can_copy"), messageCopyText(message).has_value() },
            { QStringLiteral("source"), QString::fromLatin1(kChatHomeSource) } });
    return true;
}

// Only reports the choice; the action itself runs through its own method. The record's current
// saved flag is not read, so the event matches what the sheet offered when it opened.
void ChatHomeState::trackMessageAction(int index, MessageAction action, bool savedWhenOpened)
{
    if (index < 0 || index >= m_messages.size())
        return;
    HapticFeedback::selectionClick();
    QString name;
    QString type = messageTypeOf(m_messages.at(index));
    switch (action) {
    case MessageAction::copyText:
        name = QStringLiteral("copy_text");
        break;
    case MessageAction::reportResponse:
        name = QStringLiteral("report_response");
        // Set outright because a record that also holds a user text would be labelled "user",
        // while a report always concerns the reply.
        type = QStringLiteral("assistant");
        break;
    case MessageAction::deleteMessage:
        name = QStringLiteral("delete_message");
        break;
    case MessageAction::toggleSave:
        name = savedWhenOpened ? QStringLiteral("remove_bookmark") : QStringLiteral("add_bookmark");
        break;
    }
    mixpanelAnalytics().track(QStringLiteral("message_action_selected"),
        QVariantMap { { QStringLiteral("action"), name }, { QStringLiteral("message_type"), type },
            { QStringLiteral("source"), QString::fromLatin1(kChatHomeSource) } });
}

void ChatHomeState::handleCopyAction(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    postDone("Message copied to clipboard");
    mixpanelAnalytics().track(QStringLiteral("message_copied"),
        QVariantMap { { QStringLiteral("source"), QString::fromLatin1(kChatHomeSource) },
            { QStringLiteral("screen"), QString::fromLatin1(kChatHomeSource) } });
}

// The record's own session comes first, as it may differ from the current one. The result is empty
// only when all three sources are, and callers must check for that.
QString ChatHomeState::actionSessionOf(const ChatDisplayMessagesResponse& record) const
{
    if (!textOrEmpty(record.sessionId).isEmpty())
        return *record.sessionId;
    if (!m_sessionId.isEmpty())
        return m_sessionId;
    return m_handedSessionId;
}

QCoro::Task<> ChatHomeState::handleSaveAction(int index, bool save)
{
    if (!isMounted() || index < 0 || index >= m_messages.size())
        co_return;
    // The index is good only until the first co_await. If two older records are put above the list
    // meanwhile, index 3 becomes 5, while the key still finds the same record.
    const Key key = m_keys.at(index);
    // A copy, since a reference into the list could dangle once the list changes during a wait.
    const ChatDisplayMessagesResponse message = m_messages.at(index);
    const QString session = actionSessionOf(message);
    if (session.isEmpty()) {
        postNotice("Unable to determine session for bookmark", AppNotices::Kind::Error);
        co_return;
    }
    const bool assistant = isAssistantMessage(message);
    const QString id = textOrEmpty(assistant ? message.assistantMessageId : message.messageId);
    // The message is identified by its id or, failing that, by its time, so one of the two must be
    // present.
    if (id.isEmpty() && !message.timestamp) {
        postNotice("Message details missing; try again later", AppNotices::Kind::Error);
        co_return;
    }
    // Becomes null if the page is destroyed during a wait. It has to be tested before isMounted(),
    // which reads members; isMounted() then covers a page that was disposed of but still exists.
    QPointer<ChatHomeState> self(this);
    if (m_authToken.isEmpty()) {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self || !isMounted())
            co_return;
        // Kept in the member, so later actions find it, including deleteMessage(), which does not
        // fetch a token itself.
        m_authToken = token.value_or(QString());
        if (m_authToken.isEmpty()) {
            postNotice("Please re-authenticate to save messages", AppNotices::Kind::Warning);
            co_return;
        }
    }
    if (ChatDisplayMessagesResponse* record = recordOf(key))
        record->saving = true;
    emit changed();

    bool succeeded = true;
    // Named first: GCC 12 destroys a ?: temporary inside a co_await twice.
    const std::optional<QString> saveId = id.isEmpty() ? std::nullopt : std::optional(id);
    const std::optional<double> seconds
        = message.timestamp ? std::optional(chatActionSeconds(*message.timestamp)) : std::nullopt;
    // An exception is the only sign of failure here. Turning it into a flag lets both outcomes
    // share the checks and the clearing of the saving mark below.
    try {
        co_await ChatService::updateMessageSaveState(assistant, saveId, save, session, seconds, m_authToken);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ChatHome] Bookmark change failed:" << error.what();
        succeeded = false;
    }
    if (!self || !isMounted())
        co_return;
    // Looked up afresh, because a pointer from before the wait may no longer be valid, and the
    // record may have left the list.
    ChatDisplayMessagesResponse* record = recordOf(key);
    if (record)
        record->saving = false;
    if (!succeeded) {
        emit changed();
        postNotice(save ? "Failed to save message" : "Failed to remove bookmark", AppNotices::Kind::Error);
        co_return;
    }
    // Changed only after the call has succeeded, so a failed one leaves the bookmark as it was.
    if (record)
        record->saved = save;
    emit changed();
    postDone(save ? "Message saved to bookmarks" : "Bookmark removed");
    mixpanelAnalytics().track(save ? QStringLiteral("chat_message_saved") : QStringLiteral("chat_message_unsaved"),
        QVariantMap { { QStringLiteral("session_id"), session },
            { QStringLiteral("message_type"), messageTypeOf(message) }, { QStringLiteral("message_id"), id },
            { QStringLiteral("identified_by_timestamp"), id.isEmpty() },
            { QStringLiteral("source"), QString::fromLatin1(kChatHomeSource) } });
}

// The record leaves the list before the backend is asked, so the view doesn't wait for the answer.
// A refusal or an exception then undoes the removal.
QCoro::Task<bool> ChatHomeState::deleteMessage(int index)
{
    if (!isMounted() || index < 0 || index >= m_messages.size())
        co_return false;
    const ChatDisplayMessagesResponse message = m_messages.at(index);
    const Key key = m_keys.at(index);
    const QString session = actionSessionOf(message);
    if (session.isEmpty() || m_authToken.isEmpty()) {
        postNotice("Unable to delete message", AppNotices::Kind::Error);
        co_return false;
    }
    const QString assistantId = textOrEmpty(message.assistantMessageId);
    // The assistant id alone decides the sender, not isAssistantMessage(): a record with both ids
    // is deleted by its assistant id, as "assistant".
    const bool byAssistantId = !assistantId.isEmpty();
    const QString sender = byAssistantId ? QStringLiteral("assistant") : QStringLiteral("user");
    const QString userId = textOrEmpty(message.messageId);
    const std::optional<QString> id
        = byAssistantId ? std::optional(assistantId) : (userId.isEmpty() ? std::nullopt : std::optional(userId));
    // A record without a time gets the current one, which is in milliseconds and so goes through
    // the same conversion.
    const double timestamp
        = chatActionSeconds(message.timestamp.value_or(static_cast<double>(Clock::instance().nowMs())));

    if (ChatDisplayMessagesResponse* record = recordOf(key))
        record->deleting = true;
    emit changed();
    QPointer<ChatHomeState> self(this);
    co_await Clock::delay(kDeleteFadeMs);
    if (!self || !isMounted())
        co_return false;
    // Where the message stood when it left, so a refused delete puts it back there.
    int removedAt = indexOf(key);
    ChatDisplayMessagesResponse removed = message;
    if (removedAt >= 0) {
        // Taken from the list rather than from the copy above, so changes made during the fade
        // survive if the message is put back. Messages and keys must lose the same position, or
        // every later key would name the wrong record.
        removed = m_messages.takeAt(removedAt);
        m_keys.removeAt(removedAt);
        emit changed();
    } else {
        removedAt = index;
    }

    // Stays false when the call throws, so an error and a refusal are both handled by the
    // restoring code below.
    bool deleted = false;
    try {
        deleted = co_await ChatService::deleteMessage(id, sender, session, m_authToken, timestamp);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ChatHome] Delete failed:" << error.what();
    }
    if (!self || !isMounted())
        co_return deleted;
    if (deleted) {
        mixpanelAnalytics().track(QStringLiteral("message_deleted"),
            QVariantMap { { QStringLiteral("message_index"), index }, { QStringLiteral("message_type"), sender },
                { QStringLiteral("session_id"), session } });
        postDone("Message deleted", AppNotices::SnackBar::Icon::checkMark);
        co_return true;
    }
    // The mark set before the fade must go, or the message would come back still shown as being
    // deleted.
    removed.deleting = false;
    // The list may have shrunk meanwhile: with a former position of 7 and 5 records left, the
    // message goes in at 5, the end.
    const int at = std::min(removedAt, static_cast<int>(m_messages.size()));
    m_messages.insert(at, removed);
    // The old key is reused, so whatever still addresses the record by it finds it again.
    m_keys.insert(at, key);
    emit changed();
    postNotice("Failed to delete message", AppNotices::Kind::Error);
    co_return false;
}

std::optional<QString> ChatHomeState::beginReport(int index)
{
    // An already reported message gives none without a notice.
    if (!isMounted() || index < 0 || index >= m_messages.size() || m_messages.at(index).reported)
        return std::nullopt;
    const QString id = textOrEmpty(m_messages.at(index).assistantMessageId);
    if (id.isEmpty()) {
        postNotice("Unable to report this response right now", AppNotices::Kind::Error);
        return std::nullopt;
    }
    // From here the page stays inactive and muted until endReport() runs, so each returned id
    // needs that call. When none is returned, nothing was changed.
    m_reportTarget = m_keys.at(index);
    updatePageReference(false);
    setSpeechVolume(0.0);
    return id;
}

void ChatHomeState::endReport(const std::optional<QString>& result)
{
    // Cleared before the mounted check, so isReportOpen() turns false even when the page has been
    // disposed of.
    const std::optional<Key> target = std::exchange(m_reportTarget, std::nullopt);
    if (!isMounted())
        return;
    // An empty optional never equals the text, so a form closed without a result skips the mark
    // but still gets the page and volume restored.
    if (result == QStringLiteral("Success") && target) {
        if (ChatDisplayMessagesResponse* record = recordOf(*target))
            record->reported = true;
    }
    updatePageReference(true);
    setSpeechVolume(kRestoredSpeechVolume);
    emit changed();
}

void ChatHomeState::setSpeechVolume(double volume)
{
    if (m_ttsService)
        m_ttsService->player().setVolume(volume);
}
