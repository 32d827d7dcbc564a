#pragma once

#include "app/models/dm_message.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;
class DmMessageModel;

// What opens a conversation: the channel and the person (or group) on the other side.
struct DmConversationArgs {
    // The channel's id, or for a conversation opened on a person without one, the user's id.
    QString channelId;
    QString contactName;
    // The other user's avatar address; empty when there is none.
    QString contactAvatar;
    bool isOnline = false;
    // None for a conversation opened on a person: its channel is looked up when there is a
    // recipient.
    std::optional<QString> channelArn;
    bool isGroup = false;
    std::optional<int> memberCount;
    // The other user's id.
    std::optional<QString> recipientUserId;
};

// The logic of one conversation, without widgets: start-up, the history with its older pages,
// sending, live messages and edits from the messaging connection (merged by id, the newest page
// fetched again after a reconnection), typing frames, reactions, editing, search, and the actions
// of the event cards. A conversation is live when it has a channel and the flag dm_mock_data is
// off; otherwise it is local and nothing leaves the device. The flag is read each time: the live
// list and the local one are kept apart, and the one of the mode in force is shown.
//
// A text sent goes through the app's outbox (DmOutbox): it shows at once as sending, then as the
// backend stored it, or as failed with a retry; it outlives the screen. A live message is taken as
// it comes, with no request of its own; what came while the socket was down is fetched once it is
// back.
class DmConversationController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTypingThrottleMs = 3000;
    static constexpr int kEditWindowMinutes = 15;
    static constexpr qint64 kSnackBarMs = 4000;
    static constexpr qint64 kCopiedSnackBarMs = 1000;

    enum class Tone { plain, success };

    explicit DmConversationController(DmConversationArgs args, QObject* parent = nullptr);
    ~DmConversationController() override;

    const DmConversationArgs& args() const { return m_args; }
    // The list shown: the live one or the local one, by the mode in force.
    DmMessageModel* model() const { return m_shown; }
    // The live list, whatever is shown.
    DmMessageModel* liveModel() const { return m_model; }

    // Subscribes, loads the history and connects (live), or fills the local conversation.
    void start();
    // A live conversation already loaded with these messages (oldest first), asking the backend
    // nothing, taking what the messaging connection brings: for previews of the screen.
    void showLoaded(QList<DMMessage> messages, const QString& currentUserId);

    // The channel the conversation talks in: the one looked up for a person, else channelId.
    QString channelId() const { return m_channelId; }
    // The flag is read each time.
    bool useLiveData() const;
    // Shows the list of the mode the flag now gives; a conversation opened as demo starts live
    // the first time it turns live. Called wherever the mode is needed.
    void followFlag();
    // Local although it was meant to be live: says that nothing is sent.
    bool isLocalOnly() const { return !useLiveData(); }
    bool isLoading() const { return m_isLoading; }
    // An edit being saved, or a text of this conversation still on its way.
    bool isSending() const;
    bool isLoadingOlder() const { return m_loadingOlder; }
    bool hasOlder() const { return m_nextToken.has_value(); }

    // The input field's text, as typed (typing frames, the way back of a failed send).
    void textChanged(const QString& text);
    // The send button and Enter: sends the trimmed text, or saves the edit.
    void sendMessage();
    // Sends a failed text again (its row's retry control).
    void retrySend(const QString& messageId);

    bool isEditing() const { return m_editingMessageId.has_value(); }
    void enterEditMode(const QString& messageId);
    void cancelEditMode();

    // Adds or removes the user's reaction.
    QCoro::Task<> toggleReaction(QString messageId, QString emoji);

    bool isSearching() const { return m_isSearching; }
    void toggleMessageSearch();
    void setSearchText(const QString& text);

    // Near the top of the list: the page before the oldest one loaded.
    QCoro::Task<> loadOlder();

    QCoro::Task<> acceptPartyInvite(QString partyId, QString intent);
    void declinePartyInvite(const QString& partyId, const QString& intent);
    QCoro::Task<> handleClipConsent(QString clipId, bool approved);

signals:
    void changed();
    // model() is now the other list.
    void modelChanged();
    // What the input field should hold now.
    void inputReplaced(const QString& text, bool focus);
    void snackBar(const QString& message, DmConversationController::Tone tone, qint64 durationMs);
    void scrollToEndRequested();
    void partyLobbyRequested(const QString& intent, const QString& partyId);
    void copyRequested(const QString& text);

private:
    QCoro::Task<> initializeChat();
    // The live start: the channel, the user, the listeners, the history and the connection.
    QCoro::Task<> startLive();
    void show(DmMessageModel* model);
    QCoro::Task<bool> resolveChannel();
    QCoro::Task<> loadMessages();
    // After a reconnection: one fetch of the newest page at a time, one more when asked meanwhile.
    QCoro::Task<> fetchMissed();
    void setupWebSocketCallbacks();
    // The outbox's entries of this channel as rows, and its answers as the stored messages.
    void watchOutbox();
    void showOutbox();
    // A page of messages (newest first, as the backend lists them) merged into the list; those
    // that stand for the outbox's entries settle them.
    void takePage(const QList<DMMessage>& newestFirst);
    QCoro::Task<> connectWebSocket();
    void loadMockMessages();
    void sendRealMessage(const QString& text);
    void sendMockMessage(const QString& text);
    QCoro::Task<> saveMessageEdit(QString text);
    void rollbackEdit(const QString& messageId, const QString& content, const std::optional<IsoDateTime>& editedAt);
    // Asks once per party id for the status of received invitations now listed.
    void checkPartyStatuses();
    QCoro::Task<> checkPartyStatus(QString partyId);
    void setSending(bool sending);
    QString declinedKey() const;
    void track(const QString& event, const QVariantMap& properties) const;

    DmConversationArgs m_args;
    QString m_channelId;
    bool m_hasChannel = false;
    // The live list.
    DmMessageModel* m_model = nullptr;
    // The local list: the demo messages and what was typed while local.
    DmMessageModel* m_localModel = nullptr;
    DmMessageModel* m_shown = nullptr;
    bool m_started = false;
    bool m_liveStarted = false;
    ClockTimer* m_typingTimer = nullptr;
    QString m_inputText;
    bool m_isLoading = true;
    bool m_isSending = false;
    bool m_loadingOlder = false;
    bool m_historyLoaded = false;
    bool m_fetchingMissed = false;
    bool m_fetchAgain = false;
    std::optional<QString> m_nextToken;
    std::optional<QString> m_currentUserId;
    std::optional<QString> m_editingMessageId;
    std::optional<QString> m_contentBeforeEdit;
    std::optional<IsoDateTime> m_editedAtBeforeEdit;
    bool m_isSearching = false;
    QSet<QString> m_checkedParties;
    QList<QMetaObject::Connection> m_subscriptions;
};
