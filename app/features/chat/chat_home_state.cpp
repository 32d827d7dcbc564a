/*
 * Runs one chat conversation for a page that draws it: takes typed, spoken and picture input,
 * opens a reply stream, writes its updates into records, and has finished replies revealed and
 * spoken. A send usually goes through startExchange, talkToTalvio, talkToTalvioFor and
 * handleStreamingResponse, after which the stream's callbacks fill the record. Records are
 * addressed by keys that stay fixed while indexes shift, so a reply finds its place when a history
 * page is put in above it. start() must run before sending or input, since it builds the
 * controllers they use; dispose() ends the work. Coroutines hold a QPointer to the state and test
 * it after a wait, because the page may go meanwhile.
 */
#include "app/features/chat/chat_home_state.h"

#include "app/api/api_endpoint_manager.h"
#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/focus_node.h"
#include "app/core/design/scroll_controller.h"
#include "app/core/frame/frame_update_scheduler.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/chat/chat_animation_manager.h"
#include "app/features/chat/chat_rendering_integration_service.h"
#include "app/features/chat/chat_text_highlighting_manager.h"
#include "app/features/chat/chat_tts_manager.h"
#include "app/features/chat/chat_ui_layout_manager.h"
#include "app/features/chat/chat_widget_renderer.h"
#include "app/features/chat/sentence_reveal_controller.h"
#include "app/services/adjust_analytics_service.h"
#include "app/services/api/chat_service.h"
#include "app/services/api/public_chat_service.h"
#include "app/services/api/user_service.h"
#include "app/services/chat_text_rendering_service.h"
#include "app/services/consolidated_analytics.h"
#include "app/services/screen_time_tracker.h"
#include "app/services/session_management_service.h"
#include "app/services/tts_service.h"
#include "app/services/voice_recording_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "app/utils/timezone_helper.h"
#include "app/utils/uuid_generator.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {

void logChatHome(const QString& line)
{
    qDebug().noquote() << "[ChatHome] " + line;
}

double nowMilliseconds()
{
    return static_cast<double>(Clock::instance().nowMs());
}

// Dividing by 1000.0 rather than 1000 keeps the part of a second: 1500 ms gives 1.5.
double nowSecondsSinceEpoch()
{
    return nowMilliseconds() / 1000.0;
}

// Stands in the list as the place the reply will be written to. The response text is set but
// empty, so a reader can tell "nothing has arrived yet" by the text and "still waiting" by the
// status.
ChatDisplayMessagesResponse replyPlaceholder()
{
    ChatDisplayMessagesResponse reply;
    reply.responseText = QString();
    reply.status = QString::fromLatin1(ChatHomeState::kProcessing);
    return reply;
}

// A line put into the list by the page itself, such as the greeting or the loading line, not
// received from a stream. With the status left out it is an ordinary line; with kProcessing,
// isProcessing() takes it for a placeholder.
ChatDisplayMessagesResponse companionLine(const QString& text, std::optional<QString> status)
{
    ChatDisplayMessagesResponse record;
    record.responseText = text;
    record.status = std::move(status);
    record.timestamp = nowSecondsSinceEpoch();
    record.hasAnimated = true;
    return record;
}

bool isProcessing(const ChatDisplayMessagesResponse& record)
{
    // A record without a status compares unequal here, so it does not count as processing.
    return record.status == QLatin1String(ChatHomeState::kProcessing);
}

// Absent and empty text are treated alike by the callers, which then need a single isEmpty() test.
QString textOf(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// The records of one history page: user and assistant messages, oldest first.
ChatHomeState::Messages historyRecords(const QList<ChatItems>& items)
{
    ChatHomeState::Messages records;
    for (const ChatItems& item : items) {
        ChatDisplayMessagesResponse record;
        if (item.sender == QLatin1String("assistant")) {
            // The stored text of an assistant message holds the thinking and the answer together;
            // the parser splits it, so that the list can show the two apart while fullText keeps
            // the whole.
            const QMap<QString, QString> parts
                = ChatTextRenderingService::instance().parseThinkingContent(textOf(item.messageText));
            record.messageText = QString();
            record.responseText = parts.value(QStringLiteral("response"));
            record.thinkingText = parts.value(QStringLiteral("thinking"));
            record.fullText = parts.value(QStringLiteral("full"));
            record.assistantMessageId = item.assistantMessageId;
        } else if (item.sender == QLatin1String("user")) {
            record.messageText = textOf(item.messageText);
            record.responseText = QString();
        } else {
            // An item from another sender leaves no record, so a page can yield fewer records than
            // it has items, or none; getChatHistory then treats it as an empty page.
            continue;
        }
        if (item.timestamp && *item.timestamp > 1e12)
            logChatHome("Stored time in milliseconds: " + QString::number(*item.timestamp, 'f', 0));
        record.timestamp = item.timestamp;
        record.messageId = item.messageId;
        record.sessionId = item.sessionId;
        record.saved = item.isSaved;
        record.hasAnimated = true;
        records.append(record);
    }
    // Sorts by time, with a missing time counted as 0 and so placed first. Equal times are ordered
    // by message id, or by the assistant message id where there is none. The ids are compared as
    // text, so "10" comes before "9". Records equal in both keep the order in which they came, as
    // the sort is stable.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        const double ta = a.timestamp.value_or(0.0);
        const double tb = b.timestamp.value_or(0.0);
        if (ta != tb)
            return ta < tb;
        return textOf(a.messageId ? a.messageId : a.assistantMessageId)
            < textOf(b.messageId ? b.messageId : b.assistantMessageId);
    });
    return records;
}

// The stored sign-up date; none when none is stored or it cannot be read.
std::optional<QDateTime> chatSignupDate()
{
    const std::optional<QString> text
        = Preferences::instance().getString(QString::fromLatin1(ChatHomeState::kSignupDateKey));
    const std::optional<IsoDateTime> date = text ? IsoDateTime::parse(*text) : std::nullopt;
    return date ? std::optional<QDateTime>(date->toDateTime()) : std::nullopt;
}

// Whole days since the sign-up date; none without one.
std::optional<qint64> chatDaysSinceSignup()
{
    const std::optional<QDateTime> signedUp = chatSignupDate();
    if (!signedUp)
        return std::nullopt;
    // The division drops the part of a day: 36 hours are 129600000 ms, which divided by 86400000
    // gives 1. The lower bound of 0 covers a sign-up date later than the clock's present time,
    // which would otherwise give negative days.
    return std::max<qint64>(0, signedUp->msecsTo(Clock::instance().now()) / (24 * 3600 * 1000));
}

} // namespace

// The transcription callback a chat page gives the shared voice service; it names its page, so a
// page can tell whether the service's callbacks are still its own.
struct ChatTranscriptionSlot {
    // A QPointer turns null when the page is deleted, so a slot left in the shared service then
    // does nothing instead of calling into freed memory.
    QPointer<ChatHomeState> page;
    void operator()(const QString& text) const
    {
        if (page)
            page->onTranscription(text);
    }
};

// Looks inside the service's std::function for the slot type and compares the page it names.
// target() gives null when the function is empty or holds another callable, so both cases read as
// "not ours". The test depends on initializeVoiceRecording storing a ChatTranscriptionSlot and not
// a plain lambda.
bool ChatHomeState::ownsVoiceCallbacks() const
{
    const auto* slot = VoiceRecordingService::instance().onTranscriptionComplete.target<ChatTranscriptionSlot>();
    return slot && slot->page == this;
}

ChatHomeState::ChatHomeState(QString sessionId, QString sessionMessage, QObject* parent)
    : ChatHomeState(std::move(sessionId), std::move(sessionMessage), Topic(), parent)
{
}

// Stores what it is given and does nothing else; loading, timers and services begin with start().
ChatHomeState::ChatHomeState(QString sessionId, QString sessionMessage, Topic topic, QObject* parent)
    : QObject(parent)
    , m_handedSessionId(std::move(sessionId))
    , m_sessionMessage(std::move(sessionMessage))
    , m_topic(std::move(topic))
{
}

ChatHomeState::~ChatHomeState()
{
    // dispose() may have been called before; its own flag makes this second call return at once.
    dispose();
}

// ---- Records ----

ChatHomeState::Key ChatHomeState::appendRecord(ChatDisplayMessagesResponse record)
{
    // m_messages and m_keys run in parallel: the key at position i belongs to the record at
    // position i, so both lists must change together. Keys come from a counter that goes up by one
    // and are not handed out twice, which lets m_phases, m_thinkingLive and running replies refer
    // to a record by key.
    const Key key = m_nextKey++;
    m_messages.append(std::move(record));
    m_keys.append(key);
    return key;
}

// Puts a page of records in front of the list or in place of it. In front, the old records keep
// their keys, so their phases and thinking flags still fit. In place of it, the old keys are gone
// and what was stored under them is cleared as well.
void ChatHomeState::replaceRecords(Messages records, bool prepend)
{
    QList<Key> keys;
    for (qsizetype i = 0; i < records.size(); ++i)
        keys.append(m_nextKey++);
    if (prepend) {
        m_messages = records + m_messages;
        m_keys = keys + m_keys;
        return;
    }
    m_messages = std::move(records);
    m_keys = std::move(keys);
    m_phases.clear();
    m_thinkingLive.clear();
}

// Swaps the old first page for a new one but keeps the records whose key is addedFrom or higher,
// with their phases and thinking flags. For example, with keys 3, 4, 5, 6 and addedFrom 5, records
// 3 and 4 go; a page of two gets keys 7 and 8, and the list becomes 7, 8, 5, 6. Keys therefore say
// when a record was added, not where it stands.
void ChatHomeState::replaceFirstPage(Messages records, Key addedFrom)
{
    Messages added;
    QList<Key> addedKeys;
    QHash<Key, QList<Json>> phases;
    QHash<Key, bool> thinkingLive;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const Key key = m_keys.at(i);
        if (key < addedFrom)
            continue;
        added.append(m_messages.at(i));
        addedKeys.append(key);
        if (m_phases.contains(key))
            phases.insert(key, m_phases.value(key));
        if (m_thinkingLive.contains(key))
            thinkingLive.insert(key, m_thinkingLive.value(key));
    }
    // This call clears both hashes, so the entries to keep have to be copied out before it and put
    // back after it.
    replaceRecords(std::move(records), false);
    m_messages += added;
    m_keys += addedKeys;
    m_phases = std::move(phases);
    m_thinkingLive = std::move(thinkingLive);
}

// Gives -1 for a key whose record has been replaced. An index is good only until the list changes,
// so it is looked up again after a wait instead of being carried across it.
int ChatHomeState::indexOf(Key key) const
{
    return static_cast<int>(m_keys.indexOf(key));
}

// Null when the record is gone. The pointer leads into the list's own storage and can go stale
// when a record is added or the list is replaced, so take it afresh after a co_await or after a
// signal whose receivers may change the list.
ChatDisplayMessagesResponse* ChatHomeState::recordOf(Key key)
{
    const int index = indexOf(key);
    return index < 0 ? nullptr : &m_messages[index];
}

QList<Json> ChatHomeState::phasesOf(int index) const
{
    return index >= 0 && index < m_keys.size() ? m_phases.value(m_keys.at(index)) : QList<Json>();
}

bool ChatHomeState::isThinkingLive(int index) const
{
    return index >= 0 && index < m_keys.size() && m_thinkingLive.value(m_keys.at(index), false);
}

TextEditingController* ChatHomeState::textController() const
{
    return m_animationManager ? m_animationManager->textController() : nullptr;
}

FocusNode* ChatHomeState::focusNode() const
{
    return m_animationManager ? m_animationManager->focusNode() : nullptr;
}

ScrollController* ChatHomeState::scrollController() const
{
    return m_animationManager ? m_animationManager->scrollController() : nullptr;
}

int ChatHomeState::wordCount(const QString& text)
{
    // Splits at spaces and skips the empty parts, so "  hi   there " counts 2. A line break is no
    // separator here: two words with just a line break between them count as one.
    return static_cast<int>(text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

QString ChatHomeState::stripEndOfTurnTokens(const QString& text)
{
    // Matches the token in either letter case, with or without the bars and the "_id" ending, so
    // <eot>, <|eot|> and <|EOT_ID|> all go: "Hi <|eot_id|>" becomes "Hi". It is static so that the
    // pattern is compiled once.
    static const QRegularExpression endOfTurn(QStringLiteral(R"(<\|?[eE][oO][tT](?:_[iI][dD])?\|?>)"));
    QString stripped = text;
    stripped.remove(endOfTurn);
    return stripped.trimmed();
}

// ---- Start-up and lifecycle ----

void ChatHomeState::start()
{
    // Runs once. A second run would build the controllers and connect the signals again, and a
    // state already disposed must not come back to life.
    if (m_started || m_disposed)
        return;
    m_started = true;
    QPointer<ChatHomeState> self(this);
    m_pageActive = true;
    ScreenTimeTracker::instance().initialize();
    if (!m_handedSessionId.isEmpty())
        ScreenTimeTracker::instance().startSession(m_handedSessionId);
    TTSService::stopAnyActiveTTS();

    // Several of these calls are coroutines whose task is not awaited. A QCoro task starts at once
    // and runs to its first real wait, then goes on by itself although the returned task is
    // dropped. They may thus finish after start() has returned, or after the page has gone, which
    // is why they check self after waiting.
    loadCommunicationModePreference();
    initializeSessionManagement();
    initializeVoiceRecording();
    loadPremiumStatus();
    mixpanelAnalytics().trackScreen(QStringLiteral("chat_home"),
        { { QStringLiteral("session_id"), m_handedSessionId },
            { QStringLiteral("entry_method"), QStringLiteral("text") },
            { QStringLiteral("has_initial_message"), !m_sessionMessage.isEmpty() } });

    // The order of construction matters from here on: the speech manager takes the speech service,
    // and the rendering service takes the speech manager. The reveal controller comes later than
    // the speech service whose position callback uses it, so that callback tests it for null
    // first.
    m_ttsService = new TTSService(
        [this](int charOffset, const QList<CharAlignment>& alignments, const QList<int>& map,
            const std::optional<QList<WordAlignment>>& words) { onChunkBoundary(charOffset, alignments, map, words); },
        [this](const PlayerState& state) { onPlayerStateChange(state); },
        [this](qint64 positionMs) {
            if (m_revealController)
                m_revealController->updatePlaybackPosition(std::chrono::milliseconds(positionMs));
        },
        this);
    m_animationManager = new ChatAnimationManager(
        nullptr, [this] { scrollListener(); }, [this] { emit changed(); }, this);
    connect(m_animationManager->focusNode(), &FocusNode::focusChanged, this,
        [this](bool focused) { handleInputFocusChange(focused); });
    m_ttsManager = new ChatTTSManager(
        mixpanelAnalytics(), [this] { return m_messages; }, [this] { return m_speakReplies; },
        [this] { return isMounted(); }, [this] { emit changed(); }, m_ttsService, this);
    m_renderingService = new ChatRenderingIntegrationService(
        [this](int index, int newCount, int oldCount) { handleProgressiveRevealAutoScroll(index, newCount, oldCount); },
        [this] { emit changed(); }, m_ttsManager, this);
    m_renderingService->initialize();
    m_revealController = new SentenceRevealController(
        [self] {
            if (!self || !self->isMounted())
                return;
            emit self->changed();
            self->scrollForSentenceReveal();
        },
        this);
    // Must come after the rendering service has been made, since it hands the two display options
    // to it without a null test.
    loadDisplayPreferences();
    m_widgetRenderer = std::make_unique<ChatWidgetRenderer>();
    m_widgetRenderer->initialize();
    m_uiLayoutManager = std::make_unique<ChatUILayoutManager>();
    m_uiLayoutManager->initialize();
    m_animationManager->initialize();

    // The guest decision is scheduled and not made here, so m_isGuest keeps its earlier value
    // while start() runs.
    Clock::instance().schedule(0, this, [this] { decideGuestMode(); });
    m_sessionId = m_handedSessionId;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_lifecycleConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(appLifecycleStateOf(state)); });
    }
    appendInitialMessage();
    Clock::instance().schedule(0, this, [this] {
        checkKeyboardState();
        scrollListener();
        checkForPendingRequests();
    });
    m_isSessionCreated = true;
    // A handed-in session means an earlier conversation is being reopened. m_resuming makes the
    // first history load end in handleSessionResumption(), which clears the loading flag set here.
    if (!m_sessionId.isEmpty()) {
        m_resuming = true;
        m_loadingPlaceholder = true;
    }
    emit changed();
    // Comes last because it can run on without waiting when the user data is at hand. It then
    // loads the history and calls scrollListener(), which need the controllers, m_sessionId and
    // m_resuming as set above.
    getUserData();
}

void ChatHomeState::appendInitialMessage()
{
    const QString initial = stripEndOfTurnTokens(m_sessionMessage);
    if (initial.isEmpty()) {
        if (!m_sessionMessage.isEmpty())
            logChatHome("Initial message held only end-of-turn tokens");
        return;
    }
    ChatDisplayMessagesResponse record;
    record.messageText = QString();
    record.responseText = initial;
    const Key key = appendRecord(record);
    // The record is shown at once, its reveal starts after the delay. The key is captured, not the
    // index, because the first history page may arrive in between: it then replaces this record,
    // indexOf() gives -1 and no reveal starts on the wrong message.
    Clock::instance().schedule(kInitialMessageDelayMs, this, [this, key, initial] {
        const int index = indexOf(key);
        if (isMounted() && index >= 0)
            onResponseReady(index, initial);
    });
}

// Ends the page's work once, whether called by the owner or from the destructor. Sound and the
// stream stop first, so that their callbacks have less chance to reach the controllers, which are
// taken down after them.
void ChatHomeState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Each step is guarded: one that fails is logged and the teardown goes on.
    const auto guarded = [](const char* step, const std::function<void()>& run) {
        // dispose() also runs from the destructor, where an exception that got out would end the
        // program; catching here also lets the steps after a failed one run.
        try {
            run();
        } catch (...) {
            logChatHome(QStringLiteral("Teardown (%1) failed: ").arg(QLatin1String(step))
                + exceptionText(std::current_exception()));
        }
    };
    disconnect(m_lifecycleConnection);
    guarded("audio", [this] {
        if (m_ttsService)
            m_ttsService->player().stop();
        TTSService::stopAnyActiveTTS();
    });
    m_pageActive = false;
    disconnect(m_sessionConnection);
    guarded("stream", [this] {
        if (m_currentStream)
            m_currentStream->close();
        m_currentStream.reset();
    });
    // Before start() there are no controllers, voice callbacks or screen-time session to take
    // down, so an unstarted state is finished here.
    if (!m_started)
        return;
    guarded("animations", [this] {
        if (m_animationManager)
            m_animationManager->dispose();
    });
    // The speech service itself stops and releases its player when it is deleted with this state.
    guarded("audio and rendering", [this] {
        if (m_revealController)
            m_revealController->dispose();
        if (m_ttsManager)
            m_ttsManager->dispose();
        if (m_renderingService)
            m_renderingService->dispose();
    });
    guarded("layout and voice", [this] {
        if (m_widgetRenderer)
            m_widgetRenderer->dispose();
        if (m_uiLayoutManager)
            m_uiLayoutManager->dispose();
        // The service is shared: a chat page built since (choosing a past session builds the new
        // page before the old one goes) has put its own callbacks in, and keeps them.
        VoiceRecordingService& voice = VoiceRecordingService::instance();
        // This return leaves just the lambda; the screen-time session below is still stopped when
        // the voice service belongs to a newer page.
        if (!ownsVoiceCallbacks())
            return;
        voice.onDurationUpdate = nullptr;
        voice.onTranscriptionComplete = nullptr;
        voice.onError = nullptr;
        voice.onRecordingStateChanged = nullptr;
        voice.onTranscribingStateChanged = nullptr;
        voice.dispose();
        stopLivePreview(true);
    });
    if (!m_handedSessionId.isEmpty())
        ScreenTimeTracker::instance().stopSession(m_handedSessionId);
}

void ChatHomeState::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (!isMounted())
        return;
    // m_pageActive follows the application's state and gates the reveal and speech of finished
    // replies as well as further send attempts. Inactive pauses the player directly, while paused
    // and detached leave it to the speech service. Hidden changes nothing.
    switch (state) {
    case AppLifecycleState::resumed:
        m_pageActive = true;
        checkForPendingRequests();
        if (!m_voiceServiceReady)
            initializeVoiceRecording();
        m_ttsService->handleAppLifecycleChange(true);
        // A duration is known once the player has something loaded, so coming back with nothing to
        // play does not start it.
        if (m_pageActive && m_ttsService->player().duration())
            m_ttsService->player().play();
        break;
    case AppLifecycleState::inactive:
        m_ttsService->player().pause();
        m_pageActive = false;
        break;
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
        m_pageActive = false;
        m_ttsService->handleAppLifecycleChange(false);
        break;
    case AppLifecycleState::hidden:
        break;
    }
}

// While this is false, a finished reply is neither revealed nor spoken, and a failed send is not
// tried again. A new send sets it back to true by itself.
void ChatHomeState::updatePageReference(bool active)
{
    m_pageActive = active;
    emit changed();
}

QCoro::Task<> ChatHomeState::getUserData()
{
    QPointer<ChatHomeState> self(this);
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !isMounted())
        co_return;
    // Both values are needed. With one missing, neither is stored, m_userId and m_authToken stay
    // as they were, and no history is asked for.
    if (!userId || userId->isEmpty() || !token || token->isEmpty())
        co_return;
    m_userId = *userId;
    m_authToken = *token;
    emit changed();
    UserService::updateUserTimezone(TimezoneHelper::getDeviceTimezone(), m_authToken, m_userId);
    // With a session known by now the history is loaded from here; without one there is nothing to
    // load, and the first send creates the session.
    if (!m_sessionId.isEmpty()) {
        getChatHistory();
        checkKeyboardState();
        scrollListener();
    }
}

QCoro::Task<> ChatHomeState::loadPremiumStatus()
{
    QPointer<ChatHomeState> self(this);
    try {
        const bool premium = Preferences::instance().getBool(QStringLiteral("is_premium_user")).value_or(false);
        if (isMounted() && premium != m_premium) {
            m_premium = premium;
            emit changed();
        }
        // The endpoint version follows the stored premium flag. talkToTalvioFor reads the flag and
        // sets the version again before a send, so a purchase made while the page is open counts
        // from the next message on.
        const QString version = premium ? QStringLiteral("v3") : QStringLiteral("v2");
        co_await ApiEndpointManager::instance().setVersion(version);
    } catch (...) {
        qDebug().noquote() << "ChatHome: Failed to load premium status: " + exceptionText(std::current_exception());
    }
}

void ChatHomeState::loadDisplayPreferences()
{
    // Both options are off until the user has stored a choice.
    const bool highlighting
        = Preferences::instance().getBool(QStringLiteral("chat_text_highlighting_enabled")).value_or(false);
    const bool progressive
        = Preferences::instance().getBool(QStringLiteral("chat_progressive_reveal_enabled")).value_or(false);
    if (!isMounted())
        return;
    emit changed();
    m_renderingService->updateDisplayOptions(progressive, highlighting);
}

void ChatHomeState::loadCommunicationModePreference()
{
    const std::optional<QString> mode = Preferences::instance().getCommunicationMode();
    if (mode && isMounted()) {
        m_communicationMode = *mode;
        emit changed();
    }
}

// Decides which chat service answers: a guest is sent through the public one and gets a session id
// made on the device. A user counts as a guest without a token or user id, or when either contains
// its configured development marker.
void ChatHomeState::decideGuestMode()
{
    if (!isMounted())
        return;
    const std::optional<QString> token = UserSession::instance().heldToken();
    const std::optional<QString> userId = UserSession::instance().heldUserId();
    bool guest = !token || token->isEmpty() || !userId || userId->isEmpty();
    if (!guest) {
        const QString tokenMarker = EnvConfig::developmentMockToken();
        const QString userMarker = EnvConfig::developerUserId();
        // An unset marker has to be skipped, because every string contains the empty string and
        // each signed-in user would otherwise become a guest.
        guest = (!tokenMarker.isEmpty() && token->contains(tokenMarker))
            || (!userMarker.isEmpty() && userId->contains(userMarker));
    }
    m_isGuest = guest;
    emit changed();
}

// ---- Sending ----

QCoro::Task<> ChatHomeState::sendCurrentMessage(QString inputMethod)
{
    QPointer<ChatHomeState> self(this);
    if (!isMounted())
        co_return;
    const QString text = textController()->text();
    const bool hasImage = m_pendingImage.has_value();
    mixpanelAnalytics().trackButtonClick({ { QStringLiteral("session_id"), m_handedSessionId },
        { QStringLiteral("message_length"), text.size() }, { QStringLiteral("word_count"), wordCount(text) },
        { QStringLiteral("is_session_created"), m_isSessionCreated }, { QStringLiteral("input_method"), inputMethod },
        { QStringLiteral("has_image"), hasImage } });
    HapticFeedback::mediumImpact();
    emit changed();

    // A picture on its own is enough to send. With neither text nor picture the attempt is
    // recorded, the user is told, and nothing is changed.
    if (text.trimmed().isEmpty() && !hasImage) {
        mixpanelAnalytics().track(QStringLiteral("send_button_blocked"),
            QVariantMap { { QStringLiteral("reason"), QStringLiteral("empty_message") },
                { QStringLiteral("session_id"), m_handedSessionId }, { QStringLiteral("input_method"), inputMethod } });
        AppNotices::instance().post(QStringLiteral("Please enter a message"), AppNotices::Kind::Warning);
        co_return;
    }

    // A picture without text gets "[Image]" as its message, as the record and the request both
    // need some text. Typed text goes out as it is; the trimming serves the emptiness test.
    const QString message = text.trimmed().isEmpty() ? QStringLiteral("[Image]") : text;
    std::optional<QString> imageBase64;
    const std::optional<QString> imagePath = m_pendingImage;
    if (imagePath) {
        QFile file(*imagePath);
        // A picture that can't be read does not stop the message: imageBase64 stays empty and the
        // text is sent alone, though the record keeps the path.
        if (file.open(QIODevice::ReadOnly))
            imageBase64 = QString::fromLatin1(file.readAll().toBase64());
        else
            logChatHome("Image unreadable, sending without it: " + file.errorString());
    }

    // createSession() reports through m_sessionId. It stays empty when the creation failed, and
    // also when another creation was already running, since that call returns at once. The send
    // then stops with text and picture still in the input.
    if (m_sessionId.isEmpty()) {
        co_await createSession();
        if (!self || m_sessionId.isEmpty())
            co_return;
    }
    if (!isMounted())
        co_return;

    ChatDisplayMessagesResponse user;
    user.messageText = message;
    user.imagePath = imagePath;
    // The picture is let go here and not earlier, so that a session that could not be created
    // leaves it pending for another try.
    m_pendingImage.reset();
    startExchange(std::move(user), std::move(imageBase64));
}

// The user's record and its "processing" reply go in together, then the reply is asked for.
void ChatHomeState::startExchange(ChatDisplayMessagesResponse user, std::optional<QString> imageBase64)
{
    user.timestamp = nowMilliseconds();
    // The text is copied before the record is moved into the list, as it is still needed for the
    // request.
    const QString message = user.messageText.value_or(QString());
    // The order counts: talkToTalvio writes its reply into the last record, so the placeholder has
    // to follow the user's message.
    appendRecord(std::move(user));
    appendRecord(replyPlaceholder());
    emit changed();
    scrollToBottom();
    m_pageActive = true;
    // The call is not awaited. It runs to its first wait and then goes on alone, so the input is
    // cleared while the reply is still on its way.
    talkToTalvio(message, std::move(imageBase64));
    textController()->clear();
    emit changed();
}

// Sends dictated text. Unlike sendCurrentMessage it takes no picture, shows no notice on empty
// text, and does not drop the message when a session is already being created.
QCoro::Task<> ChatHomeState::sendOnTap()
{
    if (!isMounted())
        co_return;
    const QString text = textController()->text();
    mixpanelAnalytics().track(QStringLiteral("send_message"),
        QVariantMap { { QStringLiteral("session_id"), m_handedSessionId },
            { QStringLiteral("message_length"), text.size() }, { QStringLiteral("word_count"), wordCount(text) },
            { QStringLiteral("is_session_created"), m_isSessionCreated },
            { QStringLiteral("source"), QStringLiteral("voice_transcription") } });
    HapticFeedback::mediumImpact();
    emit changed();
    if (text.trimmed().isEmpty()) {
        mixpanelAnalytics().track(QStringLiteral("send_button_blocked"),
            QVariantMap { { QStringLiteral("reason"), QStringLiteral("empty_message") },
                { QStringLiteral("session_id"), m_handedSessionId },
                { QStringLiteral("source"), QStringLiteral("voice_transcription") } });
        co_return;
    }

    // Checks the session again when it runs, since it may be called much later from the queue. If
    // the creation failed, m_sessionId is still empty, nothing is sent, and the text stays in the
    // input.
    const auto send = [this](const QString& dictated) {
        if (!isMounted() || m_sessionId.isEmpty())
            return;
        ChatDisplayMessagesResponse user;
        user.messageText = dictated;
        user.sessionId = m_sessionId;
        startExchange(std::move(user));
    };
    if (!m_sessionId.isEmpty()) {
        send(text);
        co_return;
    }
    // A creation already under way is waited for, so the dictation is not lost.
    m_afterSessionCreation.append([send, text] { send(text); });
    if (!m_isCreatingSession)
        co_await createSession();
}

void ChatHomeState::sendQueued()
{
    // One that sends nothing (no session came) lets the next go at once.
    while (isMounted() && !m_replyInFlight && !m_queuedSends.isEmpty()) {
        // Taken off the list before it runs. Running it sets m_replyInFlight before its first
        // wait, which ends the loop: with sends A and B queued, A starts, the loop stops, and
        // replyEnded() for A's reply lets B go.
        const std::function<void()> next = m_queuedSends.takeFirst();
        next();
    }
}

void ChatHomeState::replyEnded(Key target)
{
    // Only the reply now in flight may release the queue. An older one that ends late, after a
    // newer send took over, must not let a queued message start beside the newer reply.
    if (m_replyInFlight != target)
        return;
    m_replyInFlight.reset();
    // Scheduled instead of called, so that the stream callback which ended the reply can finish
    // before the next send changes the list.
    if (!m_queuedSends.isEmpty())
        Clock::instance().schedule(0, this, [this] { sendQueued(); });
}

// The strings come by value because the coroutine outlives the call; a reference to a caller's
// local could dangle after the first wait. The last key is fixed at the call, so records added
// afterwards do not redirect the reply.
QCoro::Task<> ChatHomeState::talkToTalvio(QString message, std::optional<QString> imageBase64)
{
    if (m_keys.isEmpty()) {
        logChatHome("No record to send for");
        co_return;
    }
    co_await talkToTalvioFor(m_keys.last(), std::move(message), std::move(imageBase64));
}

// Asks again for the reply at index, into the same record. It walks back to the nearest record
// with user text: with "Hi" at 0 and its failed reply at 1, retry(1) sends "Hi" and record 1 is
// emptied and filled anew. A picture sent with the first try does not go along.
void ChatHomeState::retry(int index)
{
    if (!isMounted() || index < 0 || index >= m_messages.size())
        return;
    HapticFeedback::lightImpact();
    for (int i = index - 1; i >= 0; --i) {
        const QString text = textOf(m_messages.at(i).messageText);
        if (text.isEmpty())
            continue;
        ChatDisplayMessagesResponse& record = m_messages[index];
        record.status = QString::fromLatin1(kProcessing);
        record.responseText = QString();
        record.thinkingText = QString();
        emit changed();
        talkToTalvioFor(m_keys.at(index), text, std::nullopt);
        return;
    }
    logChatHome("Retry found no message to send again");
}

void ChatHomeState::countMessage(const QString& message)
{
    Preferences& prefs = Preferences::instance();
    ConsolidatedAnalytics analytics(mixpanelAnalytics());
    trackWeekRetention();
    // Holds the count before this message. The activation event needs it to be 0 and the stored
    // flag unset, so it belongs to the first message and is reported once.
    const qint64 total = prefs.getInt(QStringLiteral("total_messages")).value_or(0);
    if (!prefs.getBool(QStringLiteral("user_has_activated")).value_or(false) && total == 0) {
        const std::optional<QDateTime> signedUp = chatSignupDate();
        const std::optional<qint64> sinceSignup
            = signedUp ? std::optional<qint64>(signedUp->msecsTo(Clock::instance().now())) : std::nullopt;
        analytics.trackUserActivated(m_sessionId, sinceSignup,
            { { QStringLiteral("user_id"), m_userId }, { QStringLiteral("message_length"), message.size() } });
        analytics.setUserActivated();
        prefs.setBool(QStringLiteral("user_has_activated"), true);
    }
    // Stored before the milestones are checked, because they read the count back. With 9 stored,
    // this message makes it 10 and can itself reach the engaged mark.
    prefs.setInt(QStringLiteral("total_messages"), total + 1);
    analytics.incrementUserCounter({ .messages = 1 });
    checkEngagementMilestones();
}

void ChatHomeState::trackWeekRetention()
{
    Preferences& prefs = Preferences::instance();
    if (prefs.getBool(QString::fromLatin1(kWeekRetentionTrackedKey)).value_or(false))
        return;
    const std::optional<qint64> days = chatDaysSinceSignup();
    // Counts from the seventh full day on: 6 days and 23 hours are cut to 6 and wait. Without a
    // known sign-up date nothing is tracked, and the flag stays unset so that a later message can
    // try again.
    if (!days || *days <= 6)
        return;
    adjustAnalytics().trackWeekRetention(m_userId, static_cast<int>(*days));
    prefs.setBool(QString::fromLatin1(kWeekRetentionTrackedKey), true);
    logChatHome(QStringLiteral("Week retention tracked after %1 days").arg(*days));
}

// Reads the stored totals and reports each level once, guarded by its own flag. Engaged takes 3
// sessions and 10 messages, power user 10 and 50. The tests are independent, so a user with 10
// sessions, 50 messages and no flags gets both in one call. An unknown sign-up date is reported as
// 0 days.
void ChatHomeState::checkEngagementMilestones()
{
    Preferences& prefs = Preferences::instance();
    ConsolidatedAnalytics analytics(mixpanelAnalytics());
    const int sessions = static_cast<int>(prefs.getInt(QString::fromLatin1(kTotalSessionsKey)).value_or(0));
    const int messages = static_cast<int>(prefs.getInt(QStringLiteral("total_messages")).value_or(0));
    const int days = static_cast<int>(chatDaysSinceSignup().value_or(0));
    if (!prefs.getBool(QStringLiteral("user_is_engaged")).value_or(false) && sessions >= 3 && messages >= 10) {
        analytics.trackUserEngaged(days, messages, sessions);
        analytics.setUserEngaged();
        prefs.setBool(QStringLiteral("user_is_engaged"), true);
    }
    if (!prefs.getBool(QStringLiteral("user_is_power_user")).value_or(false) && sessions >= 10 && messages >= 50) {
        analytics.trackUserBecamePowerUser(days, messages, sessions);
        analytics.setUserPowerUser();
        prefs.setBool(QStringLiteral("user_is_power_user"), true);
    }
}

// Carries one message through to an open stream whose reply goes into the record with key target.
// It counts the message, picks the endpoint version, silences earlier speech, saves the request so
// that it can be resumed, and then tries to stream. It returns once the stream is open; the
// callbacks bring the reply and its end.
QCoro::Task<> ChatHomeState::talkToTalvioFor(Key target, QString message, std::optional<QString> imageBase64)
{
    QPointer<ChatHomeState> self(this);
    if (!isMounted())
        co_return;
    // Set before the first wait, so that sendQueued() sees a reply in flight as soon as the send
    // that started this has returned.
    m_replyInFlight = target;
    mixpanelAnalytics().startTimer();
    mixpanelAnalytics().trackChatMessage(QStringLiteral("send_attempt"),
        { { QStringLiteral("session_id"), m_sessionId }, { QStringLiteral("message_length"), message.size() },
            { QStringLiteral("input_type"), QStringLiteral("text") },
            { QStringLiteral("has_image"), imageBase64.has_value() } });
    // Counting has its own try block: a failure in the analytics or the stored totals is logged
    // and must not keep the message from being sent.
    try {
        countMessage(message);
    } catch (...) {
        logChatHome("Counting the message failed: " + exceptionText(std::current_exception()));
    }

    try {
        const bool premium = Preferences::instance().getBool(QStringLiteral("is_premium_user")).value_or(false);
        if (premium != m_premium) {
            m_premium = premium;
            emit changed();
        }
        const QString version = premium ? QStringLiteral("v3") : QStringLiteral("v2");
        co_await ApiEndpointManager::instance().setVersion(version);
    } catch (...) {
        logChatHome("Failed to read premium status: " + exceptionText(std::current_exception()));
    }
    if (!self || !isMounted())
        co_return;

    if (m_ttsService->player().playing()) {
        m_ttsService->player().pause();
        m_ttsService->player().stop();
    }
    // A new send makes the list follow the bottom again, even if the user had scrolled up to read.
    m_userScrolledUp = false;
    emit changed();
    scrollListener();
    if (m_messages.size() != 1)
        Clock::instance().schedule(500, this, [this] { scrollToBottom(); });

    // Looked up after the wait above, during which a history page may have moved or removed the
    // record.
    const int index = indexOf(target);
    if (index >= 0) {
        m_messages[index].status = QString::fromLatin1(kProcessing);
        emit changed();
    }
    // Kept until the reply completes, so that checkForPendingRequests() can send it again after an
    // interruption. If the record has gone, -1 is saved, which that check discards as out of
    // range.
    Preferences::instance().saveLastApiRequest(m_sessionId, message, QString::number(index));

    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        if (attempt > 1) {
            logChatHome(QStringLiteral("Retrying the message, attempt %1").arg(attempt));
            // The pause grows with the attempt: 4000 ms before the second, 6000 ms before the
            // third. It stands at the head of the loop, so the first attempt goes at once and no
            // wait follows the last; a co_await inside the catch block would not be legal C++
            // either.
            co_await Clock::delay(attempt * 2000);
            if (!self || !isMounted())
                co_return;
            if (!m_pageActive) {
                logChatHome("API call abandoned because user left chat page");
                // Leaving the loop, not the method: the record is still marked as failed below and
                // the queue released, but without a notice, as the page is not active.
                break;
            }
        }
        try {
            co_await handleStreamingResponse(message, target, imageBase64);
            // Reached without an exception, which means the attempt was dealt with there; what
            // follows comes through the stream's callbacks or was settled by that method.
            co_return;
        } catch (...) {
            logChatHome("Attempt failed: " + exceptionText(std::current_exception()));
        }
        if (!self || !isMounted())
            co_return;
    }

    mixpanelAnalytics().endTimer();
    mixpanelAnalytics().trackChatMessage(QStringLiteral("response_error"),
        { { QStringLiteral("session_id"), m_sessionId },
            { QStringLiteral("error_message"), QStringLiteral("Unknown error") },
            { QStringLiteral("response_status"), QStringLiteral("null") },
            { QStringLiteral("response_exists"), false } });
    mixpanelAnalytics().trackError(QStringLiteral("chat_api_error"),
        { { QStringLiteral("session_id"), m_sessionId }, { QStringLiteral("error"), QStringLiteral("Unknown error") },
            { QStringLiteral("response_status"), QStringLiteral("null") } });
    if (ChatDisplayMessagesResponse* record = recordOf(target)) {
        record->status = QString::fromLatin1(kFailed);
        record->responseText = QString::fromLatin1(kConnectionIssue);
    }
    if (m_pageActive)
        AppNotices::instance().post(QStringLiteral("Connection issue. Tap to retry."), AppNotices::Kind::Error);
    emit changed();
    replyEnded(target);
}

// Chooses the service by guest mode. The public one gets the session and the message; the
// signed-in one also takes the communication mode, the picture, the token and the user id. A
// picture is therefore left out for guests.
QCoro::Task<std::shared_ptr<ChatSSEManager>> ChatHomeState::openStream(
    QString message, std::optional<QString> imageBase64, ChatSSEManager::Callbacks callbacks)
{
    if (m_isGuest) {
        auto manager
            = co_await PublicChatService::talkToTalvioPublicStreaming(std::move(callbacks), m_sessionId, message);
        co_return manager;
    }
    auto manager = co_await ChatService::talkToTalvioStreaming(
        m_communicationMode, std::move(imageBase64), std::move(callbacks), m_sessionId, m_authToken, m_userId, message);
    co_return manager;
}

// Ends the stream that is running before another one starts. Its record, if still waiting, becomes
// interrupted, so that it does not stay in processing with nobody left to fill it. When next is
// that same record, as in a retry, its status is left to the new attempt.
void ChatHomeState::closeCurrentStream(std::optional<Key> next)
{
    if (m_currentStreamTarget && m_currentStreamTarget != next) {
        ChatDisplayMessagesResponse* previous = recordOf(*m_currentStreamTarget);
        if (previous && isProcessing(*previous)) {
            previous->status = QString::fromLatin1(kInterrupted);
            m_thinkingLive.remove(*m_currentStreamTarget);
        }
    }
    if (m_currentStream)
        m_currentStream->close();
    m_currentStream.reset();
    m_currentStreamTarget.reset();
}

QCoro::Task<> ChatHomeState::handleStreamingResponse(QString message, Key target, std::optional<QString> imageBase64)
{
    QPointer<ChatHomeState> self(this);
    closeCurrentStream(target);
    m_ttsService->resetRequestingState();
    // onTextUpdate drops a text equal to the last one. Without this reset, a reply that begins
    // like the previous one, say with "Hi", would have its first update taken for a repeat and
    // skipped.
    m_lastStreamedText.clear();
    m_pageActive = true;

    // Each attempt gets its own number. After the wait, a number other than the current
    // m_streamGeneration shows that a later send has started, and this stream must not become the
    // current one.
    const quint64 stream = ++m_streamGeneration;
    // Marks the stream as not yet open. onStreamError() uses it to tell a failed connection from a
    // stream that broke midway.
    m_connectingStream = stream;
    m_currentStreamTarget = target;
    std::shared_ptr<ChatSSEManager> manager;
    try {
        manager = co_await openStream(message, imageBase64, callbacksFor(target, stream));
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        if (!self)
            co_return;
        // Cleared only if it is still this attempt's number; a newer attempt may have put its own
        // in while this one waited.
        if (m_connectingStream == stream)
            m_connectingStream.reset();
        // A stream that can't be opened is settled here and the exception goes no further: the
        // record shows the connection error, the timer ends, and the queue is released.
        if (ChatDisplayMessagesResponse* record = isMounted() ? recordOf(target) : nullptr) {
            record->status = QString::fromLatin1(kFailed);
            record->responseText = QString::fromLatin1(kConnectionError);
            emit changed();
        }
        mixpanelAnalytics().endTimer();
        mixpanelAnalytics().trackChatMessage(QStringLiteral("response_error"),
            { { QStringLiteral("session_id"), m_sessionId }, { QStringLiteral("error_message"), error },
                { QStringLiteral("error_type"), QStringLiteral("AppException") } });
        replyEnded(target);
        co_return;
    }
    // The page went while the stream was opening. Nobody else holds the manager yet, so it has to
    // be closed here or it would go on without a reader.
    if (!self) {
        if (manager)
            manager->close();
        co_return;
    }
    if (m_connectingStream == stream)
        m_connectingStream.reset();
    if (stream != m_streamGeneration || !isMounted()) {
        // A newer message took over while this one connected.
        if (manager)
            manager->close();
        if (ChatDisplayMessagesResponse* record = recordOf(target);
            record && isProcessing(*record) && m_currentStreamTarget != target)
            record->status = QString::fromLatin1(kInterrupted);
        co_return;
    }
    m_currentStream = std::move(manager);
}

// Builds the callbacks for one stream. They hold a QPointer and the record's key, not the state or
// an index, so a late call finds the page gone or the record missing and does nothing to another
// message.
ChatSSEManager::Callbacks ChatHomeState::callbacksFor(Key target, quint64 stream)
{
    QPointer<ChatHomeState> self(this);
    ChatSSEManager::Callbacks callbacks;
    callbacks.onTextUpdate = [self, target](const QString& text) {
        if (!self || !self->isMounted())
            return;
        ChatDisplayMessagesResponse* record = self->recordOf(target);
        if (!record || text == self->m_lastStreamedText)
            return;
        // Each update carries the text so far and replaces the record's text instead of adding to
        // it. It is announced by replyGrew with the index, not by changed, so a growing reply can
        // be told from other changes.
        self->m_lastStreamedText = text;
        record->responseText = text;
        emit self->replyGrew(self->indexOf(target));
    };
    callbacks.onThinkingUpdate = [self, target](const QString& thinking) {
        if (!self || !self->isMounted())
            return;
        ChatDisplayMessagesResponse* record = self->recordOf(target);
        if (!record)
            return;
        record->thinkingText = thinking;
        // The flag means that thinking is still coming in. It is set by the first non-empty
        // thinking text and turned to false when the stream completes.
        if (!thinking.isEmpty())
            self->m_thinkingLive.insert(target, true);
        emit self->changed();
    };
    callbacks.onPhase = [self, target](const Json& phase) {
        if (!self || !self->isMounted() || self->indexOf(target) < 0)
            return;
        QList<Json>& phases = self->m_phases[target];
        if (phase.is_object() && phase.contains("phase")) {
            const Json name = phase["phase"];
            // A phase reported again replaces its earlier entry and moves to the end: with phases
            // a and b stored, a new report of a leaves b, a. An entry that is no object or has no
            // "phase" is added without replacing one.
            phases.removeIf(
                [&name](const Json& earlier) { return earlier.is_object() && earlier.value("phase", Json()) == name; });
        }
        phases.append(phase);
        emit self->changed();
    };
    // Text chunks are not used: speech starts in onResponseReady() from the whole reply.
    callbacks.onTextChunkReady = [](const QString&) {};
    // Tests only that the state exists, not that the page is mounted, because onStreamComplete()
    // has work to do in both cases.
    callbacks.onComplete = [self, target](const QString& fullContent, const QString& reply, const QString& thinking) {
        if (self)
            self->onStreamComplete(target, fullContent, reply, thinking);
    };
    callbacks.onError = [self, target, stream](const QString& error) {
        if (self)
            self->onStreamError(target, stream, error);
    };
    return callbacks;
}

void ChatHomeState::onStreamComplete(
    Key target, const QString& fullContent, const QString& reply, const QString& thinking)
{
    mixpanelAnalytics().endTimer();
    mixpanelAnalytics().trackChatMessage(QStringLiteral("response_received"),
        { { QStringLiteral("session_id"), m_sessionId }, { QStringLiteral("response_length"), fullContent.size() },
            { QStringLiteral("has_thinking"), !thinking.isEmpty() }, { QStringLiteral("streaming"), true } });
    // Before the mounted check on purpose: the answer has arrived, and a request left stored would
    // be sent a second time when the conversation is next opened.
    Preferences::instance().clearLastApiRequest();
    if (!isMounted())
        return;
    ChatDisplayMessagesResponse* record = recordOf(target);
    if (record) {
        record->status = QString::fromLatin1(kSuccess);
        record->fullText = fullContent;
        record->thinkingText = thinking;
        record->responseText = reply;
        if (!thinking.isEmpty())
            m_thinkingLive.insert(target, false);
    }
    emit changed();
    // After the signal, record serves just as a sign that there was one; the index is looked up
    // again, because receivers may have changed the list. If the record had gone, there is nothing
    // to reveal.
    if (record)
        onResponseReady(indexOf(target), reply);
    m_pageActive = true;
    if (!m_userScrolledUp)
        scrollToBottom();
    replyEnded(target);
}

void ChatHomeState::onStreamError(Key target, quint64 stream, const QString& error)
{
    ChatDisplayMessagesResponse* record = recordOf(target);
    const bool connecting = m_connectingStream == stream;
    if (m_isGuest) {
        if (error.contains(QLatin1String("Stream timeout")) && record && !textOf(record->responseText).isEmpty())
            return;
    } else if (record && record->status == QLatin1String(kSuccess) && !textOf(record->responseText).isEmpty()) {
        // For a signed-in user, an error that follows a completed reply is ignored, so that a
        // connection closing late does not turn a good answer into a failed one.
        return;
    }
    mixpanelAnalytics().trackError(QStringLiteral("streaming_error"),
        { { QStringLiteral("session_id"), m_sessionId }, { QStringLiteral("error"), error } });
    logChatHome("Streaming failed: " + error);
    if (!isMounted())
        return;
    if (record) {
        record->status = QString::fromLatin1(kFailed);
        // A stream that never opened says so; one that broke keeps what had arrived.
        if (connecting)
            record->responseText = QString::fromLatin1(kConnectionError);
        m_thinkingLive.remove(target);
        emit changed();
    }
    replyEnded(target);
    // The snack bars below are for guests. A signed-in user sees the failed record alone, which
    // has been set by now.
    if (!m_isGuest)
        return;
    // The kind of failure is known by its wording alone, so a change in these texts would silence
    // the notice. An error that matches neither group shows no snack bar.
    if (error.contains(QLatin1String("Connection closed while receiving data"))) {
        AppNotices::instance().postSnackBar(
            QStringLiteral("Connection lost. The server may be experiencing issues. Please try again."),
            { .icon = AppNotices::SnackBar::Icon::error,
                .panel = AppNotices::SnackBar::Panel::error,
                .durationMs = 5000,
                .dismissAction = true });
    } else if (error.contains(QLatin1String("ClientException")) || error.contains(QLatin1String("SocketException"))) {
        AppNotices::instance().postSnackBar(
            QStringLiteral("Network error occurred. Please check your connection and try again."),
            { .icon = AppNotices::SnackBar::Icon::noNetwork,
                .panel = AppNotices::SnackBar::Panel::warning,
                .durationMs = 4000 });
    }
}

// Presents a finished reply: starts its sentence reveal and, if switched on, its speech. An empty
// reply or an inactive page gets neither, while the text itself stays in the record. The switch is
// read at this moment, so turning speech on while a reply streams in still has it spoken.
void ChatHomeState::onResponseReady(int index, const QString& reply)
{
    if (!m_pageActive || !isMounted() || reply.isEmpty())
        return;
    // The reveal comes before the speech, because the speech's chunk callback asks the reveal
    // controller which message is active.
    m_revealController->startReveal(index, reply, m_speakReplies);
    if (m_speakReplies)
        m_ttsService->speak(reply);
}

// ---- Sessions and history ----

QCoro::Task<> ChatHomeState::initializeSessionManagement()
{
    QPointer<ChatHomeState> self(this);
    try {
        SessionManagementService& sessions = SessionManagementService::instance();
        co_await sessions.initialize();
        // The page may have been disposed during the wait; connecting after that would leave a
        // connection which dispose() has already passed by.
        if (!self || m_disposed)
            co_return;
        m_sessionConnection
            = connect(&sessions, &SessionManagementService::changed, this, [this] { onSessionChanged(); });
        // bindSession() requires this flag. After a failure above it is still called, but returns
        // without setting a session.
        m_sessionServiceReady = true;
    } catch (...) {
        logChatHome("Session binding failed: " + exceptionText(std::current_exception()));
        if (!self)
            co_return;
    }
    co_await bindSession();
}

QCoro::Task<> ChatHomeState::bindSession()
{
    QPointer<ChatHomeState> self(this);
    // Once the session service is ready, and only for a user known by then: the user data loads
    // meanwhile, and a user not known yet leaves the session to the first send. It sets the
    // session only; the history loads with the user data.
    if (!isMounted() || !m_sessionServiceReady || m_userId.isEmpty())
        co_return;
    if (!m_handedSessionId.isEmpty()) {
        m_sessionId = m_handedSessionId;
        co_return;
    }
    try {
        const std::optional<ActiveSession> active
            = co_await SessionManagementService::instance().getActiveSessionFromBackend();
        if (!self || !isMounted())
            co_return;
        // A session kept from an account signed out before is not this user's, and one made by a
        // send meanwhile stays.
        if (active && m_sessionId.isEmpty() && (active->userId.isEmpty() || active->userId == m_userId))
            m_sessionId = active->sessionId;
    } catch (...) {
        logChatHome("Active session unavailable: " + exceptionText(std::current_exception()));
    }
}

// Takes over the session the shared service now holds. If the service holds none any more,
// m_sessionId keeps its value, so a running conversation does not lose its session.
void ChatHomeState::onSessionChanged()
{
    if (!isMounted())
        return;
    const std::optional<ActiveSession>& active = SessionManagementService::instance().activeSession();
    if (active)
        m_sessionId = active->sessionId;
    emit changed();
}

// Leaves its result in m_sessionId, which callers have to check: it is still empty after a failure
// or when another creation is running. While one runs, m_isCreatingSession keeps a second from
// starting, so every way out that leaves the page alive has to clear it.
QCoro::Task<> ChatHomeState::createSession()
{
    QPointer<ChatHomeState> self(this);
    if (!m_sessionId.isEmpty()) {
        logChatHome("A session exists already");
        co_return;
    }
    if (m_isCreatingSession)
        co_return;
    m_isCreatingSession = true;
    const auto finish = [this] {
        m_isCreatingSession = false;
        // After the send that is waiting for this same session (it goes on as this returns), each
        // in turn once the reply before it has ended.
        m_queuedSends.append(std::exchange(m_afterSessionCreation, {}));
        Clock::instance().schedule(0, this, [this] { sendQueued(); });
        Clock::instance().schedule(100, this, [this] {
            if (isMounted() && m_messages.size() > 1)
                scrollToBottom();
        });
    };
    if (m_messages.isEmpty() && !m_sessionMessage.isEmpty()) {
        if (!isMounted()) {
            m_isCreatingSession = false;
            co_return;
        }
        ChatDisplayMessagesResponse placeholder;
        placeholder.responseText = QString();
        placeholder.status = QString::fromLatin1(kProcessing);
        appendRecord(placeholder);
        emit changed();
    }
    // Turns an absent topic value into a null QVariant, so the event shows "none" and not an empty
    // text.
    const auto orNull = [](const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); };
    mixpanelAnalytics().track(QStringLiteral("session_creation_started"),
        QVariantMap { { QStringLiteral("user_id"), m_userId }, { QStringLiteral("has_message"), false },
            { QStringLiteral("is_show_progress"), true }, { QStringLiteral("session_id"), m_handedSessionId },
            { QStringLiteral("topic_id"), orNull(m_topic.id) },
            { QStringLiteral("topic_title"), orNull(m_topic.title) }, { QStringLiteral("is_topic_session"), false } });

    QString created;
    try {
        if (m_isGuest) {
            // A guest has no session on the server, so a random id made here takes its place and
            // no request is needed.
            created = UuidGenerator::generateV4();
        } else {
            const std::optional<ActiveSession> session
                = co_await SessionManagementService::instance().createSession(m_sessionMessage);
            if (session)
                created = session->sessionId;
        }
    } catch (...) {
        logChatHome("Session creation failed: " + exceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    if (created.isEmpty()) {
        logChatHome("No session was created");
        if (!isMounted()) {
            // With the page gone nobody can send any more, so the flag is cleared and the waiting
            // sends are dropped instead of queued.
            m_isCreatingSession = false;
            m_afterSessionCreation.clear();
            co_return;
        }
        // The send that asked for the session goes no further; its text stays in the input. No
        // answer at all is the network's doing, and said so.
        const bool unanswered = !m_isGuest && SessionManagementService::instance().lastCreateUnanswered();
        AppNotices::instance().post(
            QString::fromLatin1(unanswered ? kSessionUnreachable : kConnectionError), AppNotices::Kind::Error);
        m_isSessionCreated = true;
        emit changed();
        // Called after a failure as well: the waiting sends are moved to the queue, find no
        // session there and return, so they do not pile up for a later creation.
        finish();
        co_return;
    }
    // Set before finish() is called, because the queued sends go out only if they find a session
    // id.
    m_sessionId = created;
    ConsolidatedAnalytics analytics(mixpanelAnalytics());
    analytics.trackSessionCreated(created, QStringLiteral("auto_greeting"),
        { { QStringLiteral("user_id"), m_userId }, { QStringLiteral("has_greeting"), !m_sessionMessage.isEmpty() } });
    analytics.incrementUserCounter({ .sessions = 1 });
    // The engagement milestones count the sessions created here.
    Preferences& prefs = Preferences::instance();
    const QString sessionsKey = QString::fromLatin1(kTotalSessionsKey);
    // checkEngagementMilestones() compares this total with its session thresholds when a message
    // is next counted.
    prefs.setInt(sessionsKey, prefs.getInt(sessionsKey).value_or(0) + 1);
    mixpanelAnalytics().track(QStringLiteral("session_confirmed"),
        QVariantMap { { QStringLiteral("user_id"), m_userId }, { QStringLiteral("session_id"), created },
            { QStringLiteral("has_greeting"), !m_sessionMessage.isEmpty() },
            { QStringLiteral("creation_method"), QStringLiteral("auto") } });
    if (!isMounted()) {
        m_isCreatingSession = false;
        m_afterSessionCreation.clear();
        co_return;
    }
    m_isSessionCreated = true;
    emit changed();
    finish();
}

// Loads one page of the stored conversation. Without append it is the first page and replaces what
// the list showed; with append it is an older page and goes in front. One load runs at a time, and
// a call made during another returns at once.
QCoro::Task<> ChatHomeState::getChatHistory(bool append)
{
    QPointer<ChatHomeState> self(this);
    if (m_historyLoading)
        co_return;
    m_historyLoading = true;
    if (!append) {
        m_historyCursor.reset();
        m_hasMoreHistory = true;
        // Holds back scrollListener(), which would otherwise ask for an older page while the first
        // is still loading.
        m_historyReady = false;
        emit changed();
        const bool placeholderShown = !m_messages.isEmpty() && isProcessing(m_messages.last())
            && textOf(m_messages.last().responseText).toLower().startsWith(QLatin1String("loading conversation"));
        if (isMounted() && !placeholderShown) {
            // Added before the key boundary below is read, so its key lies under it and
            // replaceFirstPage() removes the line along with the old records. A send made during
            // the load lies above it and survives. A loading line that is already last is not
            // added twice.
            appendRecord(companionLine(QString::fromLatin1(kLoadingConversation), QString::fromLatin1(kProcessing)));
            emit changed();
        }
    }
    // What is added while the page loads (a send, a replayed request) stays after it.
    const Key addedFrom = m_nextKey;

    try {
        // A named cursor, not a ?: temporary: GCC 12 destroys such a temporary inside co_await twice.
        std::optional<QString> cursor;
        if (append)
            cursor = m_historyCursor;
        const GetChatHistoryResponseModel page
            = co_await ChatService::getConversationThread(m_authToken, std::move(cursor));
        if (!self)
            co_return;
        Messages records = historyRecords(page.messages.value_or(QList<ChatItems>()));
        if (records.isEmpty() && !append) {
            // An empty first page gives the list one line to show: the loading line while an
            // earlier session is being reopened, otherwise the greeting.
            if (m_resuming) {
                records.append(
                    companionLine(QString::fromLatin1(kLoadingConversation), QString::fromLatin1(kProcessing)));
                m_loadingPlaceholder = true;
            } else {
                records.append(companionLine(QString::fromLatin1(kGreeting), std::nullopt));
            }
        }
        // An empty older page adds nothing: the greeting belongs at the start of a conversation only.
        if (append) {
            replaceRecords(records, true);
        } else {
            // Worked out before the records are moved away, after which the list can't be asked
            // any more.
            const bool placeholderLast = !records.isEmpty() && isProcessing(records.last());
            replaceFirstPage(std::move(records), addedFrom);
            m_isSessionCreated = true;
            if (placeholderLast)
                m_loadingPlaceholder = true;
        }
        emit changed();

        std::optional<QString> next;
        // The cursor for the next older page; if the answer has a token without a cursor, its
        // session id is used instead. No token, or an empty value, means the start of the
        // conversation has been reached and paging stops.
        if (page.nextToken)
            next = page.nextToken->cursor ? page.nextToken->cursor : page.nextToken->sessionId;
        if (next && !next->isEmpty()) {
            m_historyCursor = next;
            m_hasMoreHistory = true;
        } else {
            m_historyCursor.reset();
            m_hasMoreHistory = false;
        }
        if (!append)
            m_historyReady = true;
        Clock::instance().schedule(100, this, [this] { revealStoredReplies(); });
        if (m_resuming) {
            // Cleared before the resumption runs, so that it happens once and later loads count as
            // ordinary ones.
            m_resuming = false;
            if (isMounted())
                handleSessionResumption();
        }
    } catch (...) {
        logChatHome("History failed: " + exceptionText(std::current_exception()));
        if (!self)
            co_return;
        // A failed older page changes neither the list nor the cursor, so scrolling up can ask for
        // it again. A failed first page removes the loading line: a reopened session then shows
        // just what was added meanwhile, any other the greeting. m_historyReady stays false in
        // that case, so scrolling starts no paging.
        if (!append) {
            if (m_resuming)
                replaceFirstPage({}, addedFrom);
            else
                replaceFirstPage({ companionLine(QString::fromLatin1(kGreeting), std::nullopt) }, addedFrom);
            emit changed();
            if (m_resuming) {
                m_resuming = false;
                if (isMounted())
                    handleSessionResumption();
            } else if (m_loadingPlaceholder) {
                m_loadingPlaceholder = false;
                emit changed();
            }
        }
    }
    // Both outcomes arrive here. As long as the flag is set, later loads are turned away, so it
    // has to be cleared after a failure too.
    m_historyLoading = false;
    if (!append)
        emit changed();
    // Looks at the scroll position again after a pause. A page too short to move the list away
    // from the top leaves the offset within the paging edge, and the next older page is then
    // loaded without the user scrolling.
    Clock::instance().schedule(400, this, [this] {
        if (isMounted())
            scrollListener();
    });
}

// Goes through the records and hands each reply to the rendering service with its sentences
// revealed at once, as stored replies are not to be played out like new ones. It runs over the
// whole list, because a page put in front shifts the indexes of the others.
void ChatHomeState::revealStoredReplies()
{
    if (!isMounted())
        return;
    for (int i = 0; i < m_messages.size(); ++i) {
        const QString reply = textOf(m_messages.at(i).responseText);
        if (reply.isEmpty())
            continue;
        const QStringList sentences = ChatTextRenderingService::instance().parseSentences(reply);
        if (!sentences.isEmpty())
            m_renderingService->revealWhole(i, sentences);
    }
}

void ChatHomeState::handleSessionResumption()
{
    // Without a session there is nothing to resume, and the loading flag is left as it is.
    if (!isMounted() || m_sessionId.isEmpty())
        return;
    if (m_loadingPlaceholder) {
        m_loadingPlaceholder = false;
        emit changed();
    }
    scrollToBottom();
}

QCoro::Task<> ChatHomeState::loadMoreHistory()
{
    if (!m_hasMoreHistory || m_historyLoading)
        co_return;
    co_await getChatHistory(true);
}

bool ChatHomeState::isAtBottom() const
{
    const ScrollController* scroll = scrollController();
    // The distance left to scroll decides, with a small margin: at a maximum of 1000 and an offset
    // of 995, 5 are left. Without a scroll controller the list does not count as at the bottom.
    return scroll && scroll->maxScrollExtent() - scroll->offset() <= kBottomEdge;
}

// Reacts to a scroll position in two ways: near the top it loads an older page, and a move upward
// marks the user as reading back. It is also called after loads and taps, not just on scrolling,
// because the position may call for a page without a move.
void ChatHomeState::scrollListener()
{
    const ScrollController* scroll = scrollController();
    if (!scroll || !isMounted()) {
        logChatHome("ScrollController not attached to any scroll views");
        return;
    }
    const double offset = scroll->offset();
    if (m_historyReady && offset <= kPagingEdge && m_hasMoreHistory && !m_historyLoading)
        loadMoreHistory();
    // An offset smaller than the last one means a move upward: from 800 to 760 it sets the flag,
    // unless the bottom is still within the margin. While it is set, replies coming in do not pull
    // the list down; the next send clears it.
    if (offset < m_lastScrollOffset && !m_userScrolledUp && !isAtBottom()) {
        m_userScrolledUp = true;
        emit changed();
    }
    m_lastScrollOffset = offset;
}

// Does not scroll by itself but asks whoever draws the list to do so through the signal, so a call
// before the list is shown does no harm here.
void ChatHomeState::scrollToBottom(bool animated)
{
    if (isMounted())
        emit scrollRequested(animated, 300);
}

bool ChatHomeState::awaitsReply(const ChatDisplayMessagesResponse& record, const QString& message)
{
    const QString reply = textOf(record.responseText);
    // A failed record counts as waiting whatever its reply says, because a failure writes its own
    // message into the reply text. An answered record does not count, so it is not sent a second
    // time.
    return textOf(record.messageText) == message
        && (reply.isEmpty() || reply == QLatin1String(kThinking) || record.status == QLatin1String(kFailed));
}

QCoro::Task<> ChatHomeState::checkForPendingRequests()
{
    QPointer<ChatHomeState> self(this);
    if (!isMounted() || m_authToken.isEmpty() || m_sessionId.isEmpty())
        co_return;
    Preferences& prefs = Preferences::instance();
    const std::optional<QMap<QString, QString>> saved = prefs.getLastApiRequest();
    if (!saved)
        co_return;
    // The request belongs to another conversation. It is discarded, so that its message does not
    // turn up in this one.
    if (saved->value(QStringLiteral("sessionId")) != m_sessionId) {
        prefs.clearLastApiRequest();
        co_return;
    }
    const QString message = saved->value(QStringLiteral("message"));
    bool ok = false;
    int index = saved->value(QStringLiteral("messageIndex")).toInt(&ok);
    // An index that can't be read becomes -1 and so falls under the range check that follows.
    if (!ok)
        index = -1;

    if (index < 0 || index >= m_messages.size()) {
        // An index equal to the list's size stands for a record that is still to be added. With 4
        // records, 4 adds it at the end, while 5 or -1 fits nothing and drops the saved request.
        if (index != m_messages.size()) {
            prefs.clearLastApiRequest();
            co_return;
        }
        ChatDisplayMessagesResponse replay;
        replay.messageText = message;
        replay.responseText = QString();
        replay.status = QString::fromLatin1(kProcessing);
        replay.timestamp = nowMilliseconds();
        replay.hasAnimated = true;
        appendRecord(replay);
        emit changed();
    } else if (!awaitsReply(m_messages.at(index), message)) {
        prefs.clearLastApiRequest();
        co_return;
    }
    co_await Clock::delay(100);
    if (!self || !isMounted())
        co_return;
    AppNotices::instance().post(QStringLiteral("Resuming previous conversation..."), AppNotices::Kind::Info);
    // Like every send, into the last record.
    talkToTalvio(message);
}

// ---- Voice ----

QCoro::Task<> ChatHomeState::initializeVoiceRecording()
{
    QPointer<ChatHomeState> self(this);
    VoiceRecordingService& voice = VoiceRecordingService::instance();
    try {
        co_await voice.initialize();
    } catch (...) {
        logChatHome("Voice service unavailable: " + exceptionText(std::current_exception()));
        if (self && isMounted()) {
            m_voiceServiceReady = false;
            emit changed();
        }
        co_return;
    }
    if (!self || !isMounted())
        co_return;
    m_voiceServiceReady = true;
    emit changed();
    // The callbacks capture self, not this, since the service lives on after the page and may
    // still call them.
    voice.onDurationUpdate = [self](int) {
        if (self && self->isMounted())
            emit self->changed();
    };
    // This exact type is what ownsVoiceCallbacks() looks for; a lambda here would make dispose()
    // believe that the callbacks belong to another page.
    voice.onTranscriptionComplete = ChatTranscriptionSlot { self };
    voice.onError = [self](const QString& message) {
        logChatHome("Voice error: " + message);
        if (self && self->isMounted())
            AppNotices::instance().post(message, AppNotices::Kind::Error);
    };
    voice.onRecordingStateChanged = [self] {
        if (self && self->isMounted())
            emit self->changed();
    };
    voice.onTranscribingStateChanged = [self] {
        if (self && self->isMounted()) {
            self->m_transcribing = VoiceRecordingService::instance().isTranscribing();
            emit self->changed();
        }
    };
}

void ChatHomeState::onTranscription(const QString& transcription)
{
    if (!isMounted())
        return;
    const QString current = textController()->text();
    // Dictation is added to what was typed, with a space between: "Hello" and "world" give "Hello
    // world". An empty input takes the transcription as it is.
    const QString text = current.isEmpty() ? transcription : current + QLatin1Char(' ') + transcription;
    textController()->setText(text);
    emit changed();
    if (text.isEmpty())
        return;
    // The delay leaves time to see or change the text. sendOnTap() reads the input when the time
    // is up, so edits count, and clearing the input calls the sending off.
    Clock::instance().schedule(kAutoSendDelayMs, this, [this] {
        if (isMounted() && !textController()->text().isEmpty())
            sendOnTap();
    });
}

// Switches voice input on or off. Switching off stops a running recording; switching on silences
// the speech, prepares the service if needed and starts recording.
QCoro::Task<> ChatHomeState::toggleVoiceMode()
{
    QPointer<ChatHomeState> self(this);
    if (!isMounted())
        co_return;
    HapticFeedback::mediumImpact();
    VoiceRecordingService& voice = VoiceRecordingService::instance();
    if (m_voiceInput) {
        // Changed before the wait below, so that a second tap during it sees the new mode and does
        // not stop the recording twice.
        m_voiceInput = false;
        emit changed();
        if (voice.isRecording())
            co_await stopVoiceRecording();
        co_return;
    }
    m_voiceInput = true;
    emit changed();
    try {
        co_await m_ttsService->forceStop();
        if (!self)
            co_return;
        // A failure to prepare is caught within that call. Recording is then tried all the same,
        // and an error from it lands in the catch block, which reports it and switches voice input
        // back off.
        if (!m_voiceServiceReady)
            co_await initializeVoiceRecording();
        if (!self)
            co_return;
        co_await voice.startRecording();
        if (self && isMounted())
            emit changed();
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        if (self && isMounted()) {
            AppNotices::instance().post("Failed to start recording: " + error, AppNotices::Kind::Error);
            m_voiceInput = false;
            emit changed();
        }
    }
}

QCoro::Task<> ChatHomeState::stopVoiceRecording()
{
    QPointer<ChatHomeState> self(this);
    try {
        // Stopping is what leads to the transcription, which arrives through the service's
        // callback and not as a result here.
        co_await VoiceRecordingService::instance().stopRecording();
    } catch (...) {
        logChatHome("Stopping the recording failed: " + exceptionText(std::current_exception()));
        if (self && isMounted())
            AppNotices::instance().post(QStringLiteral("Failed to stop recording"), AppNotices::Kind::Error);
    }
}

void ChatHomeState::toggleVoiceModeFromShortcut()
{
    if (!isMounted())
        return;
    logChatHome("Voice mode from the shortcut");
    toggleVoiceMode();
}

void ChatHomeState::toggleSpeakReplies()
{
    if (!isMounted())
        return;
    HapticFeedback::lightImpact();
    m_speakReplies = !m_speakReplies;
    // Turning speech off also silences the reply being read. The playing flag is cleared here at
    // once and does not wait for the player to report its stop.
    if (!m_speakReplies) {
        m_ttsService->forceStop();
        m_speechPlaying = false;
    }
    emit changed();
}

void ChatHomeState::stopLivePreview(bool force)
{
    // Voice mode transcribes whole clips; a recording still running is stopped without a send.
    if (!isMounted() && !force)
        return;
    // Without force it acts only in voice mode. dispose() passes force, because the page no longer
    // counts as mounted then and the recording has to end in any mode.
    if (VoiceRecordingService::instance().isRecording() && (force || m_voiceInput))
        VoiceRecordingService::instance().stopRecording();
}

// Keeps m_speechPlaying in step with the player and signals only when it flips, so repeated
// reports of one state cause no redraw.
void ChatHomeState::onPlayerStateChange(const PlayerState& state)
{
    if (state.playing && !m_speechPlaying) {
        if (isMounted()) {
            m_speechPlaying = true;
            emit changed();
        }
    } else if (!state.playing && m_speechPlaying) {
        if (isMounted()) {
            m_speechPlaying = false;
            emit changed();
        }
    }
    if (state.processingState == ProcessingState::completed) {
        logChatHome("Speech completed");
        // The speech has ended, so any sentences still hidden are shown now; otherwise a reveal
        // that lagged behind the voice would leave the text cut short.
        if (m_revealController && m_revealController->activeMessageIndex())
            m_revealController->revealAll(*m_revealController->activeMessageIndex());
    } else if (state.processingState == ProcessingState::ready && m_pageActive && m_speakReplies
        && m_ttsService->player().duration()) {
        m_ttsService->player().play();
    }
}

// Passes the timing of a spoken chunk on: to the reveal controller, so that sentences appear with
// the voice, and to the speech manager for highlighting. m_lastStreamedText is the text of the
// latest streamed reply.
void ChatHomeState::onChunkBoundary(int charOffset, const QList<CharAlignment>& alignments,
    const QList<int>& normToOrigMap, const std::optional<QList<WordAlignment>>& wordAlignments)
{
    if (!m_revealController || !m_ttsManager)
        return;
    m_revealController->setAlignments(alignments, m_lastStreamedText);
    // The speech reads the reply being revealed: its sentences are not revealed by the timer too.
    if (const std::optional<int> spoken = m_revealController->activeMessageIndex())
        m_ttsManager->highlightingManager().setActiveMessage(*spoken);
    m_ttsManager->handleChunkBoundary(alignments, charOffset, normToOrigMap, wordAlignments);
}

void ChatHomeState::scrollForSentenceReveal()
{
    const std::optional<int> active = m_revealController ? m_revealController->activeMessageIndex() : std::nullopt;
    if (!active || !isMounted() || m_messages.isEmpty())
        return;
    // Follows the reveal only for the last message and only if the user has not scrolled up; a
    // reveal further up must not pull the list away from what is being read.
    if (*active != m_messages.size() - 1 || m_userScrolledUp)
        return;
    emit scrollRequested(true, 280);
}

void ChatHomeState::handleProgressiveRevealAutoScroll(int index, int, int)
{
    const ScrollController* scroll = scrollController();
    if (!isMounted() || !scroll || m_messages.isEmpty() || index != m_messages.size() - 1)
        return;
    // Follows the growing text only close to the end: with a maximum of 1000, an offset of 850
    // leaves 150 and scrolls, 830 leaves 170 and does not.
    if (scroll->maxScrollExtent() - scroll->offset() > 160)
        return;
    emit scrollRequested(true, 220);
}

// ---- Input ----

void ChatHomeState::handleInputFocusChange(bool focused)
{
    if (!isMounted())
        return;
    if (focused) {
        if (!m_messages.isEmpty()) {
            Clock::instance().schedule(kFocusScrollDelayMs, this, [this] {
                if (isMounted() && scrollController())
                    scrollToBottom();
            });
        }
        return;
    }
    if (!m_largeScreen || m_keyboardVisible)
        return;
    // Scheduled, so that the focus has settled on its new owner before it is asked about; the
    // conditions are tested again because they may have changed by then. If no
    // m_focusReturnAllowed is set, taking the focus back is allowed.
    Clock::instance().schedule(0, this, [this] {
        if (!isMounted() || !m_largeScreen || focusNode()->hasFocus())
            return;
        if (!m_focusReturnAllowed || m_focusReturnAllowed())
            focusNode()->requestFocus();
    });
}

void ChatHomeState::onListTapped()
{
    if (!isMounted())
        return;
    focusNode()->unfocus();
    checkKeyboardState();
    scrollListener();
}

void ChatHomeState::checkKeyboardState(double bottomInset)
{
    if (!isMounted())
        return;
    const bool visible = bottomInset > 0.0;
    // Works on changes alone. Repeated calls with the keyboard already shown do not scroll again,
    // and hiding it does not scroll at all.
    if (visible == m_keyboardVisible)
        return;
    m_keyboardVisible = visible;
    if (visible && !m_messages.isEmpty()) {
        Clock::instance().schedule(100, this, [this] {
            if (isMounted())
                scrollToBottom();
        });
    }
}

// Sends on Enter. True means the key was used up; false leaves it to the editor, so Shift+Enter
// can make a new line there. Key releases are passed over, as one press would otherwise count
// twice, and blank text is not sent.
bool ChatHomeState::handleEditorKey(int key, Qt::KeyboardModifiers modifiers, bool keyDown)
{
    if (!keyDown || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return false;
    if (modifiers.testFlag(Qt::ShiftModifier))
        return false;
    if (!isMounted() || textController()->text().trimmed().isEmpty())
        return false;
    sendCurrentMessage(QStringLiteral("keyboard_enter"));
    return true;
}

void ChatHomeState::toggleTextInputMode()
{
    if (!isMounted())
        return;
    m_textInputMode = !m_textInputMode;
    emit changed();
    // Text and voice input exclude each other: opening the text bar ends voice input. Closing it
    // does not start voice.
    if (m_textInputMode && m_voiceInput)
        toggleVoiceMode();
}

void ChatHomeState::openTextInputMode()
{
    if (isMounted() && !m_textInputMode) {
        m_textInputMode = true;
        emit changed();
    }
}

void ChatHomeState::closeTextInputMode()
{
    if (isMounted() && m_textInputMode) {
        m_textInputMode = false;
        emit changed();
    }
}

// Holds the picture until the next send, replacing one chosen before. It opens the text bar, ends
// voice input as the bar's own switch does, and gives the input the focus a moment later, once the
// page has had time to show it.
void ChatHomeState::setPendingImage(const QString& path)
{
    if (!isMounted())
        return;
    m_pendingImage = path;
    m_textInputMode = true;
    emit changed();
    if (m_voiceInput)
        toggleVoiceMode();
    Clock::instance().schedule(100, this, [this] {
        if (isMounted())
            focusNode()->requestFocus();
    });
}

void ChatHomeState::clearPendingImage()
{
    m_pendingImage.reset();
    emit changed();
}
