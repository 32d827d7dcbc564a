#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/models/chat_display_messages_response.h"
#include "app/models/word_alignment.h"
#include "app/platform/audio_player.h"
#include "app/services/char_alignment.h"
#include "app/services/chat_sse_manager.h"
#include "app/utils/wire_json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ChatAnimationManager;
class ChatRenderingIntegrationService;
class ChatTTSManager;
class ChatUILayoutManager;
class ChatWidgetRenderer;
class FocusNode;
class ScrollController;
class SentenceRevealController;
class TTSService;
class TextEditingController;

// The logic of the companion chat screen: the message list, sending typed and dictated messages,
// the streamed reply with its reveal and speech, sessions, history pages, the replay of a request
// whose reply never came, voice mode and the input's keys. It draws nothing: a view renders its
// state, redraws on changed(), scrolls on scrollRequested() and calls its operations.
//
// Each reply record is addressed by a key of its own, not by its place in the list, so a reply
// keeps streaming into its record while older history is put above it, and a stream whose record
// has left the list (the first history page replaced it) touches nothing.
class ChatHomeState : public QObject {
    Q_OBJECT
public:
    using Messages = QList<ChatDisplayMessagesResponse>;

    static constexpr auto kProcessing = "processing";
    static constexpr auto kSuccess = "success";
    static constexpr auto kFailed = "failed";
    // A reply left behind when a newer message was sent: its stream is closed, its text kept.
    static constexpr auto kInterrupted = "interrupted";

    static constexpr auto kGreeting = "Hi, I'm Talvio. How are you feeling today?";
    static constexpr auto kLoadingConversation = "Loading conversation...";
    static constexpr auto kConnectionError = "Connection error. Please try again.";
    // A first message whose session could not be made because nothing answered.
    static constexpr auto kSessionUnreachable
        = "Couldn't start the conversation: Talvio can't be reached. Check your internet connection and try again.";
    static constexpr auto kConnectionIssue = "Connection issue. Please tap retry to try again.";
    static constexpr auto kThinking = "Thinking...";

    static constexpr int kMaxAttempts = 2;
    static constexpr qint64 kAutoSendDelayMs = 300;
    // The milestone counters and flags kept in the preferences.
    static constexpr auto kTotalSessionsKey = "total_sessions";
    static constexpr auto kWeekRetentionTrackedKey = "adjust_tracked_week_retention";
    static constexpr auto kSignupDateKey = "signup_date";
    static constexpr qint64 kInitialMessageDelayMs = 2000;
    static constexpr double kPagingEdge = 48.0;
    static constexpr double kBottomEdge = 50.0;

    // The topic a page may be opened on. The shell opens none; a topic is only reported, with the
    // creation of a session.
    struct Topic {
        std::optional<QString> id;
        std::optional<QString> title;
    };

    // sessionId and sessionMessage as the shell hands them in; empty when none.
    ChatHomeState(QString sessionId, QString sessionMessage, QObject* parent = nullptr);
    ChatHomeState(QString sessionId, QString sessionMessage, Topic topic, QObject* parent = nullptr);
    ~ChatHomeState() override;

    // The start-up: services, managers, the initial message, user data and history. Once.
    void start();
    // Stops speech, the stream and the timers; the state stays readable but does nothing more.
    void dispose();
    bool isMounted() const { return m_started && !m_disposed; }

    // ---- Sending ----
    // inputMethod: "send_button" or "keyboard_enter".
    QCoro::Task<> sendCurrentMessage(QString inputMethod);
    // Sends the dictated text in the input.
    QCoro::Task<> sendOnTap();
    // Sends message for the last record and streams the reply into it.
    QCoro::Task<> talkToTalvio(QString message, std::optional<QString> imageBase64 = std::nullopt);
    // The retry control of a failed reply: the nearest earlier user text is sent again and its
    // reply streams into this same record.
    void retry(int index);

    // ---- Sessions and history ----
    QCoro::Task<> createSession();
    QCoro::Task<> getChatHistory(bool append = false);
    QCoro::Task<> loadMoreHistory();
    // Run on every scroll of the list: paging and the scrolled-up flag.
    void scrollListener();
    QCoro::Task<> checkForPendingRequests();
    // The record a saved request names still waits for message: it holds that message and no
    // reply yet, only "Thinking...", or a failed one.
    static bool awaitsReply(const ChatDisplayMessagesResponse& record, const QString& message);

    // ---- Voice ----
    QCoro::Task<> toggleVoiceMode();
    void toggleVoiceModeFromShortcut();
    QCoro::Task<> initializeVoiceRecording();
    // The speaker control: speak replies or not.
    void toggleSpeakReplies();
    void stopLivePreview(bool force);

    // ---- Input and lifecycle ----
    static constexpr qint64 kFocusScrollDelayMs = 450;
    // The input's focus listener. Gaining the focus brings the newest message into view 450 ms
    // later; on this large screen a focus lost while no keyboard shows is taken back after the
    // frame, when the view allows it then.
    void handleInputFocusChange(bool focused);
    // Whether the input may take the focus back now: no widget outside its page took the focus.
    // Unset, it may.
    void setFocusReturnAllowed(std::function<bool()> allowed) { m_focusReturnAllowed = std::move(allowed); }
    // A tap on the list that no control took: the keyboard goes, then the keyboard check and the
    // scroll listener run.
    void onListTapped();
    // Whether an on-screen keyboard covers the bottom of the view (its inset above 0); when one has
    // just opened, the newest message comes into view 100 ms later.
    void checkKeyboardState(double bottomInset = 0.0);
    bool isKeyboardVisible() const { return m_keyboardVisible; }
    // The input's key handler: true when the key was taken (Enter with text, without Shift).
    bool handleEditorKey(int key, Qt::KeyboardModifiers modifiers, bool keyDown);
    void toggleTextInputMode();
    void closeTextInputMode();
    // Opens the text input and leaves voice mode as it is (the starter question).
    void openTextInputMode();
    // A picked photo becomes the pending image; the text input opens and voice mode turns off.
    void setPendingImage(const QString& path);
    void clearPendingImage();
    void didChangeAppLifecycleState(AppLifecycleState state);
    void updatePageReference(bool active);

    // ---- Message actions (the long-press sheet of a bubble) ----
    enum class MessageAction { reportResponse, deleteMessage, toggleSave, copyText };
    // A reply with text and no user text; everything else counts as the user's.
    static bool isAssistantMessage(const ChatDisplayMessagesResponse& message);
    // The first of user, reply and full text that is not blank, as stored; none when all are.
    static std::optional<QString> messageCopyText(const ChatDisplayMessagesResponse& message);
    // The long press on the bubble at index: a haptic and its event. False when index is not a message.
    bool beginMessageActions(int index);
    // The sheet's choice for the message at index; toggleSave uses savedWhenOpened.
    void trackMessageAction(int index, MessageAction action, bool savedWhenOpened);
    void handleCopyAction(const QString& text);
    QCoro::Task<> handleSaveAction(int index, bool save);
    // Hides the message, removes it after its fade and deletes it on the backend; a refused
    // delete puts it back where it was. True once the backend deleted it.
    QCoro::Task<bool> deleteMessage(int index);
    // The reply's id when its report form may open (the page is then inactive and muted); none
    // when it may not, with the reason told to the user.
    std::optional<QString> beginReport(int index);
    // The report form closed; result "Success" marks the reply reported, anything else, or none
    // (the form was closed), leaves it as it was.
    void endReport(const std::optional<QString>& result);
    bool isReportOpen() const { return m_reportTarget.has_value(); }
    static constexpr qint64 kDeleteFadeMs = 300;

    // ---- What the view reads ----
    const Messages& chatsMessages() const { return m_messages; }
    // The agent phases and the live-thinking mark of the record at index.
    QList<Json> phasesOf(int index) const;
    bool isThinkingLive(int index) const;
    const QString& sessionId() const { return m_sessionId; }
    const QString& userId() const { return m_userId; }
    bool isGuest() const { return m_isGuest; }
    bool isSessionCreated() const { return m_isSessionCreated; }
    bool isPageActive() const { return m_pageActive; }
    bool speakReplies() const { return m_speakReplies; }
    bool isVoiceInput() const { return m_voiceInput; }
    bool isVoiceServiceReady() const { return m_voiceServiceReady; }
    bool isTranscribing() const { return m_transcribing; }
    bool isSpeechPlaying() const { return m_speechPlaying; }
    bool isTextInputMode() const { return m_textInputMode; }
    const std::optional<QString>& pendingImage() const { return m_pendingImage; }
    bool hasMoreHistory() const { return m_hasMoreHistory; }
    bool isHistoryLoading() const { return m_historyLoading; }
    bool isHistoryReady() const { return m_historyReady; }
    bool isLoadingPlaceholder() const { return m_loadingPlaceholder; }
    // A session handed in is being resumed: the page shows its session-loading overlay.
    bool isResuming() const { return m_resuming; }
    bool userScrolledUp() const { return m_userScrolledUp; }
    bool isPremium() const { return m_premium; }
    const QString& communicationMode() const { return m_communicationMode; }
    const std::optional<QString>& historyCursor() const { return m_historyCursor; }

    TextEditingController* textController() const;
    FocusNode* focusNode() const;
    ScrollController* scrollController() const;
    SentenceRevealController* revealController() const { return m_revealController; }
    ChatRenderingIntegrationService* renderingService() const { return m_renderingService; }
    TTSService* ttsService() const { return m_ttsService; }

    // "word_count" of the send events: the non-empty pieces of the trimmed text split at spaces.
    static int wordCount(const QString& text);
    // The initial message without end-of-turn tokens, trimmed.
    static QString stripEndOfTurnTokens(const QString& text);

signals:
    void changed();
    // The view scrolls the list to its end, animated over durationMs or at once.
    void scrollRequested(bool animated, int durationMs);
    // The streamed reply of the record at index grew; its text is in the record.
    void replyGrew(int index);

protected:
    // Opens the reply stream of one message; a seam for tests. Raises when it cannot be opened.
    virtual QCoro::Task<std::shared_ptr<ChatSSEManager>> openStream(
        QString message, std::optional<QString> imageBase64, ChatSSEManager::Callbacks callbacks);

private:
    using Key = quint64;

    // The list and its keys change together.
    Key appendRecord(ChatDisplayMessagesResponse record);
    void startExchange(ChatDisplayMessagesResponse user, std::optional<QString> imageBase64 = std::nullopt);
    void replaceRecords(Messages records, bool prepend);
    // The first history page in place of the list; the records from addedFrom on (added while
    // the page loaded) keep their keys and follow it.
    void replaceFirstPage(Messages records, Key addedFrom);
    int indexOf(Key key) const;
    ChatDisplayMessagesResponse* recordOf(Key key);

    QCoro::Task<> talkToTalvioFor(Key target, QString message, std::optional<QString> imageBase64);
    QCoro::Task<> handleStreamingResponse(QString message, Key target, std::optional<QString> imageBase64);
    ChatSSEManager::Callbacks callbacksFor(Key target, quint64 stream);
    void onStreamComplete(Key target, const QString& fullContent, const QString& reply, const QString& thinking);
    void onStreamError(Key target, quint64 stream, const QString& error);
    void onResponseReady(int index, const QString& reply);
    void closeCurrentStream(std::optional<Key> next);

    QCoro::Task<> initializeSessionManagement();
    QCoro::Task<> bindSession();
    // The next dictation that waited for the session, once no reply is on its way.
    void sendQueued();
    // The reply of target has ended (completed or failed): a queued dictation may go.
    void replyEnded(Key target);
    void onSessionChanged();
    void handleSessionResumption();
    QCoro::Task<> getUserData();
    QCoro::Task<> loadPremiumStatus();
    void loadDisplayPreferences();
    void loadCommunicationModePreference();
    void decideGuestMode();
    void appendInitialMessage();
    void revealStoredReplies();
    bool isAtBottom() const;
    void scrollToBottom(bool animated = true);
    void countMessage(const QString& message);
    // Once, a week or more after sign-up: the attribution service's week-retention event.
    void trackWeekRetention();
    // Once each: engaged (3 sessions, 10 messages) and power user (10 sessions, 50 messages).
    void checkEngagementMilestones();

    friend struct ChatTranscriptionSlot;
    void onTranscription(const QString& text);
    // The shared voice service's callbacks are the ones this page put in.
    bool ownsVoiceCallbacks() const;
    QCoro::Task<> stopVoiceRecording();
    void onPlayerStateChange(const PlayerState& state);
    void onChunkBoundary(int charOffset, const QList<CharAlignment>& alignments, const QList<int>& normToOrigMap,
        const std::optional<QList<WordAlignment>>& wordAlignments);
    void scrollForSentenceReveal();
    // The session an action on record works in: its own, the current one, or the one handed in.
    QString actionSessionOf(const ChatDisplayMessagesResponse& record) const;
    void setSpeechVolume(double volume);
    void handleProgressiveRevealAutoScroll(int index, int newCount, int oldCount);

    QString m_handedSessionId;
    QString m_sessionMessage;
    Topic m_topic;

    Messages m_messages;
    QList<Key> m_keys;
    Key m_nextKey = 1;
    QHash<Key, QList<Json>> m_phases;
    QHash<Key, bool> m_thinkingLive;

    QString m_sessionId;
    QString m_userId;
    QString m_authToken;
    bool m_isSessionCreated = false;
    bool m_isCreatingSession = false;
    // Dictated sends waiting for the session being created, then for the reply before them.
    QList<std::function<void()>> m_afterSessionCreation;
    QList<std::function<void()>> m_queuedSends;
    // The reply being asked for; a queued dictation waits until it has ended.
    std::optional<Key> m_replyInFlight;
    bool m_sessionServiceReady = false;
    bool m_isGuest = false;
    bool m_pageActive = false;
    bool m_speakReplies = true;
    bool m_userScrolledUp = false;
    bool m_premium = false;
    QString m_communicationMode = QStringLiteral("text");
    QString m_lastStreamedText;

    std::shared_ptr<ChatSSEManager> m_currentStream;
    std::optional<Key> m_currentStreamTarget;
    quint64 m_streamGeneration = 0;
    // The stream being opened: an error before it is open is a failed connection.
    std::optional<quint64> m_connectingStream;

    bool m_voiceInput = false;
    bool m_voiceServiceReady = false;
    bool m_transcribing = false;
    bool m_speechPlaying = false;
    bool m_textInputMode = false;
    bool m_keyboardVisible = false;
    // This desktop counts as a large screen whatever the window's size.
    bool m_largeScreen = true;
    std::function<bool()> m_focusReturnAllowed;
    std::optional<QString> m_pendingImage;
    double m_lastScrollOffset = 0.0;

    std::optional<QString> m_historyCursor;
    bool m_hasMoreHistory = true;
    bool m_historyLoading = false;
    bool m_historyReady = false;
    bool m_resuming = false;
    bool m_loadingPlaceholder = false;

    std::optional<Key> m_reportTarget;

    ChatAnimationManager* m_animationManager = nullptr;
    TTSService* m_ttsService = nullptr;
    ChatTTSManager* m_ttsManager = nullptr;
    ChatRenderingIntegrationService* m_renderingService = nullptr;
    SentenceRevealController* m_revealController = nullptr;
    std::unique_ptr<ChatWidgetRenderer> m_widgetRenderer;
    std::unique_ptr<ChatUILayoutManager> m_uiLayoutManager;
    QMetaObject::Connection m_sessionConnection;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_started = false;
    bool m_disposed = false;
};
