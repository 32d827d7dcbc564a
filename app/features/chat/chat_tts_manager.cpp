/*
 * Links the screen's callbacks and the speech service to a highlighting manager that it owns as a
 * child. Options and chunk boundaries go down to that manager, and each state it publishes comes
 * back as an update request to the frame scheduler, which ends in refreshIfMounted. dispose cuts
 * these paths once, and the destructor calls it in case nobody did earlier.
 */
#include "app/features/chat/chat_tts_manager.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/frame/frame_update_scheduler.h"
#include "app/features/chat/chat_text_highlighting_manager.h"
#include "app/services/tts_service.h"

#include <QDebug>

#include <exception>
#include <utility>

ChatTTSManager::ChatTTSManager(MixpanelAnalyticsService& analytics, MessagesGetter getMessages, FlagGetter isPlayTTs,
    FlagGetter isMounted, std::function<void()> refresh, TTSService* ttsService, QObject* parent)
    : QObject(parent)
    , m_analytics(analytics)
    , m_ttsService(ttsService)
    , m_refresh(std::move(refresh))
    , m_getMessages(std::move(getMessages))
    , m_isPlayTTs(std::move(isPlayTTs))
    , m_isMounted(std::move(isMounted))
    , m_highlightingManager(new ChatTextHighlightingManager(this))
    , m_frameUpdate(new FrameUpdateScheduler([this] { refreshIfMounted(); }, this))
{
    m_highlightingManager->initialize();
    m_stateSubscription = connect(m_highlightingManager, &ChatTextHighlightingManager::stateChanged, this,
        [this](const TextHighlightingState&) { m_frameUpdate->requestUpdate(); });
    // The callback holds a bare this, so dispose has to clear it before the manager goes. The
    // service is kept in a QPointer, which turns null if the service is destroyed first.
    if (m_ttsService)
        m_ttsService->onPlaybackStarted = [this] { handlePlaybackStarted(); };
}

ChatTTSManager::~ChatTTSManager()
{
    dispose();
}

void ChatTTSManager::refreshIfMounted()
{
    // The screen may be gone or failing; its refresh must not take the manager down with it.
    try {
        // Without a mounted getter the screen counts as not mounted, so nothing is refreshed.
        if (m_isMounted && m_isMounted() && m_refresh)
            m_refresh();
    } catch (const std::exception& error) {
        qDebug() << "[ChatTTSManager] refresh failed:" << error.what();
    } catch (...) {
        qDebug() << "[ChatTTSManager] refresh failed";
    }
}

void ChatTTSManager::configureNarrationOptions(
    std::optional<bool> progressiveRevealEnabled, std::optional<bool> textHighlightingEnabled)
{
    // An empty option means "leave as it is", and a value equal to the current one is not passed
    // on.
    bool changed = false;
    if (textHighlightingEnabled && *textHighlightingEnabled != m_textHighlightingEnabled) {
        m_textHighlightingEnabled = *textHighlightingEnabled;
        m_highlightingManager->setHighlightingEnabled(m_textHighlightingEnabled);
        changed = true;
    }
    if (progressiveRevealEnabled && *progressiveRevealEnabled != m_progressiveRevealEnabled) {
        m_progressiveRevealEnabled = *progressiveRevealEnabled;
        m_highlightingManager->setProgressiveRevealEnabled(m_progressiveRevealEnabled);
        changed = true;
    }
    // After dispose the flags are still stored, but no frame may be requested any more.
    if (changed && !m_disposed)
        m_frameUpdate->requestUpdate();
}

void ChatTTSManager::handleChunkBoundary(const QList<CharAlignment>& alignments, int charOffset,
    const QList<int>& normToOrigMap, const std::optional<QList<WordAlignment>>& wordAlignments)
{
    m_highlightingManager->handleChunkBoundary(alignments, charOffset, normToOrigMap, wordAlignments);
    const TextHighlightingState& state = m_highlightingManager->state();
    if (state.isHighlightingActive() && state.currentWordIndex() < 0 && !m_disposed)
        m_frameUpdate->requestUpdate();
}

bool ChatTTSManager::isPlayTTs() const
{
    return m_isPlayTTs && m_isPlayTTs();
}

QList<ChatDisplayMessagesResponse> ChatTTSManager::getChatsMessages() const
{
    return m_getMessages ? m_getMessages() : QList<ChatDisplayMessagesResponse>();
}

void ChatTTSManager::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so a call that comes back in here during it returns at once.
    m_disposed = true;
    // Cut before the pending update is cancelled; otherwise a state published in between could
    // request a new one.
    disconnect(m_stateSubscription);
    m_frameUpdate->cancel();
    m_highlightingManager->dispose();
    // Read before the clear, because the event below reports it.
    const int finalQueueSize = static_cast<int>(m_speechQueue.size());
    m_speechQueue.clear();
    if (m_ttsService)
        m_ttsService->onPlaybackStarted = nullptr;
    // The destructor can reach this call, so the analytics service, held by reference, must
    // outlive the manager.
    m_analytics.track(QStringLiteral("voice_tts_disposed"),
        QVariantMap { { QStringLiteral("final_queue_size"), finalQueueSize },
            { QStringLiteral("was_processing"), m_wasProcessing } });
}
