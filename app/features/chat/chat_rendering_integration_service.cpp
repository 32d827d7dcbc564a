/*
 * Ties a chat screen to the shared progressive reveal manager. Reveal and highlighting changes go
 * through the frame scheduler to the refresh callback, while a change of the visible count goes
 * straight to the scroll callback. Building a reply's content also sets up its reveal or splits
 * its grown text again, and each set-up starts a fallback timer that reveals the sentences if
 * speech does not. Listeners exist only after initialize(), and dispose() is final: a later
 * initialize() does nothing.
 */
#include "app/features/chat/chat_rendering_integration_service.h"

#include "app/core/frame/frame_phase.h"
#include "app/core/frame/frame_update_scheduler.h"
#include "app/features/chat/chat_text_highlighting_manager.h"
#include "app/features/chat/chat_tts_manager.h"
#include "app/features/chat/sentence_reveal_controller.h"
#include "app/services/chat_text_rendering_service.h"

#include <QDebug>

#include <exception>
#include <utility>

ChatRenderingIntegrationService::ChatRenderingIntegrationService(
    AutoScrollHandler autoScroll, std::function<void()> refresh, ChatTTSManager* ttsManager, QObject* parent)
    : QObject(parent)
    , m_revealManager(ProgressiveTextRevealManager::instance())
    , m_ttsManager(ttsManager)
    , m_refresh(std::move(refresh))
    , m_autoScroll(std::move(autoScroll))
    , m_frameUpdate(new FrameUpdateScheduler(
          [this] {
              // Checked again when the update runs, since dispose() may have come after the
              // request.
              if (!m_disposed && m_refresh)
                  m_refresh();
          },
          this))
{
}

ChatRenderingIntegrationService::~ChatRenderingIntegrationService()
{
    dispose();
}

void ChatRenderingIntegrationService::initialize()
{
    // A nonzero listener id marks the service as already initialized, so a second call does not
    // register its callbacks twice.
    if (m_disposed || m_listener != 0)
        return;
    // The service passes itself as owner here and with its replies; dispose() relies on that to
    // release exactly these.
    m_listener = m_revealManager.addListener([this] { requestRefresh(); }, this);
    m_visibilityListener = m_revealManager.addVisibilityListener(
        [this](int index, int newCount, int oldCount) { handleProgressiveRevealChange(index, newCount, oldCount); },
        this);
    if (m_ttsManager) {
        m_highlightSubscription
            = connect(&m_ttsManager->highlightingManager(), &ChatTextHighlightingManager::stateChanged, this,
                [this](const TextHighlightingState&) { requestRefresh(); });
    }
}

void ChatRenderingIntegrationService::requestRefresh()
{
    if (!m_disposed)
        m_frameUpdate->requestUpdate();
}

void ChatRenderingIntegrationService::handleProgressiveRevealChange(int index, int newCount, int oldCount)
{
    if (!m_disposed && m_autoScroll)
        m_autoScroll(index, newCount, oldCount);
}

void ChatRenderingIntegrationService::updateDisplayOptions(bool progressiveRevealEnabled, bool textHighlightingEnabled)
{
    bool changed = false;
    // Each option is compared on its own and passed on alone, with nullopt in the other's place.
    // One refresh at the end covers both changes.
    if (textHighlightingEnabled != m_textHighlightingEnabled) {
        m_textHighlightingEnabled = textHighlightingEnabled;
        if (m_ttsManager)
            m_ttsManager->configureNarrationOptions(std::nullopt, textHighlightingEnabled);
        changed = true;
    }
    if (progressiveRevealEnabled != m_progressiveRevealEnabled) {
        m_progressiveRevealEnabled = progressiveRevealEnabled;
        if (m_ttsManager)
            m_ttsManager->configureNarrationOptions(progressiveRevealEnabled, std::nullopt);
        if (!progressiveRevealEnabled) {
            // A timer left pending could start an automatic reveal after the option was turned
            // off.
            cancelFallbackTimers();
            m_revealManager.clearAll();
        }
        changed = true;
    }
    if (changed)
        requestRefresh();
}

MessageRevealContent ChatRenderingIntegrationService::buildMessageContent(const ChatDisplayMessagesResponse& message,
    int index, bool streaming, const SentenceRevealController& revealController, bool cursorAllowed)
{
    const QString text = message.responseText.value_or(QString());
    if (m_progressiveRevealEnabled && !text.isEmpty()) {
        const bool isLast = m_ttsManager && index == m_ttsManager->getChatsMessages().size() - 1;
        const bool speaking = m_ttsManager && m_ttsManager->isPlayTTs();
        const bool notAnimated = message.hasAnimated.has_value() && !*message.hasAnimated;
        // A reveal is set up only while the reply has no sentences, and for one of three reasons:
        // it is the last message and speech is playing, it used the reveal before, or its record
        // says explicitly that it has not animated. An unset hasAnimated does not count.
        if (m_revealManager.getSentences(index) == nullptr
            && ((isLast && speaking) || m_revealManager.hasUsedProgressiveReveal(index) || notAnimated)) {
            // During a frame's build the set-up waits until the frame is done. Several builds may
            // queue it for the same reply, so the callback looks for sentences again and only the
            // first one sets it up; the QPointer covers a service deleted meanwhile.
            if (FramePhase::isBuilding()) {
                QPointer<ChatRenderingIntegrationService> self(this);
                FramePhase::addPostFrameCallback([self, index, text] {
                    if (self && !self->m_disposed && self->m_revealManager.getSentences(index) == nullptr)
                        self->setUpProgressiveReveal(index, text);
                });
            } else {
                setUpProgressiveReveal(index, text);
            }
        } else if (m_revealManager.getSentences(index) != nullptr
            && text.size() >= m_parsedTextLength.value(index, 0) + kReparseGrowth) {
            // With a growth step of 10, a reply last split at 40 characters is split again at 50,
            // not at 49. A reply shown through revealWhole() has no recorded length and counts
            // from 0, so it is split again at its next build if it has 10 characters or more.
            m_revealManager.updateSentencesIfExpanded(
                index, ChatTextRenderingService::instance().parseSentences(text), this);
            m_parsedTextLength.insert(index, static_cast<int>(text.size()));
        }
    }

    MessageRevealContent content;
    if (m_ttsManager)
        content.highlightingState = m_ttsManager->highlightingManager().state();
    // These values come from the sentence reveal controller, not from the progressive manager used
    // above. Without sentences for the reply the list stays empty.
    if (const QStringList* sentences = revealController.getSentences(index))
        content.sentences = *sentences;
    content.visibleCount = revealController.getVisibleSentenceCount(index);
    content.isRevealActive = revealController.isRevealActive(index);
    content.progressiveRevealEnabled = m_progressiveRevealEnabled;
    const bool isLast = m_ttsManager && index == m_ttsManager->getChatsMessages().size() - 1;
    // Only the last message can count as streaming, and without a TTS manager none does. The
    // cursor flag ignores the position, so the renderer requires both flags before it draws a
    // cursor.
    content.streamingShown = streaming && isLast;
    content.showCursor = streaming && cursorAllowed;
    return content;
}

void ChatRenderingIntegrationService::setUpProgressiveReveal(int index, const QString& text)
{
    const QStringList sentences = ChatTextRenderingService::instance().parseSentences(text);
    // The length is recorded with the split it belongs to, as the base for the next growth check.
    m_parsedTextLength.insert(index, static_cast<int>(text.size()));
    m_revealManager.initializeSentences(index, sentences, this);
    scheduleFallbackAutoReveal(index, static_cast<int>(sentences.size()));
}

void ChatRenderingIntegrationService::revealWhole(int index, const QStringList& sentences)
{
    if (m_disposed)
        return;
    // The sentences must be registered before they can all be revealed. No fallback timer is
    // needed, as nothing stays hidden.
    m_revealManager.initializeSentences(index, sentences, this);
    m_revealManager.revealAllSentences(index);
}

bool ChatRenderingIntegrationService::isReadAlong(int index) const
{
    if (!m_ttsManager)
        return false;
    const TextHighlightingState& state = m_ttsManager->highlightingManager().state();
    return state.activeMessageIndex() == index && state.currentWordIndex() >= 0;
}

void ChatRenderingIntegrationService::scheduleFallbackAutoReveal(int index, int sentenceCount)
{
    if (!m_progressiveRevealEnabled)
        return;
    // take() yields 0 for a reply without a timer. Cancelling the old one keeps at most one
    // fallback per reply.
    if (const Clock::TimerId pending = m_fallbackTimers.take(index))
        Clock::instance().cancel(pending);
    const Clock::TimerId id
        = Clock::instance().schedule(kFallbackAutoRevealDelayMs, this, [this, index, sentenceCount] {
              // The fired timer leaves the map first, so its spent id is never cancelled later.
              // With 5 sentences and 2 visible the automatic reveal starts; with 5 visible nothing
              // happens.
              m_fallbackTimers.remove(index);
              // The reply being read aloud is revealed by its speech.
              if (!isReadAlong(index) && m_revealManager.getVisibleSentenceCount(index) < sentenceCount)
                  m_revealManager.startAutoRevealTimer(index);
          });
    m_fallbackTimers.insert(index, id);
}

void ChatRenderingIntegrationService::cancelFallbackTimers()
{
    for (const Clock::TimerId id : std::as_const(m_fallbackTimers))
        Clock::instance().cancel(id);
    m_fallbackTimers.clear();
}

void ChatRenderingIntegrationService::dispose()
{
    if (m_disposed)
        return;
    // Set before the clean-up, so that a callback arriving during it finds the service disposed
    // and does nothing.
    m_disposed = true;
    cancelFallbackTimers();
    m_frameUpdate->cancel();
    disconnect(m_highlightSubscription);
    m_listener = 0;
    m_visibilityListener = 0;
    // Only this screen's listeners and replies: another chat screen may be listening already.
    m_revealManager.release(this);
}
