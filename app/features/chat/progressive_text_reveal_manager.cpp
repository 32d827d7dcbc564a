#include "app/features/chat/progressive_text_reveal_manager.h"

#include "app/core/frame/frame_phase.h"
#include "app/services/chat_text_rendering_service.h"
#include "app/utils/guarded_call.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

template <class List> bool stillRegistered(const List& list, quint64 id)
{
    return std::any_of(list.cbegin(), list.cend(), [id](const auto& entry) { return entry.first == id; });
}

} // namespace

ProgressiveTextRevealManager& ProgressiveTextRevealManager::instance()
{
    static auto* manager = new ProgressiveTextRevealManager();
    return *manager;
}

void ProgressiveTextRevealManager::initializeSentences(int messageIndex, const QStringList& sentences)
{
    m_sentences.insert(messageIndex, sentences);
    m_used.insert(messageIndex, true);
    const int oldCount = getVisibleSentenceCount(messageIndex);
    const int newCount = sentences.isEmpty() ? 0 : 1;
    m_visibleCount.insert(messageIndex, newCount);
    if (newCount > oldCount)
        notifyVisibilityListeners(messageIndex, newCount, oldCount);
    notifyListeners();
}

void ProgressiveTextRevealManager::updateSentencesIfExpanded(int messageIndex, const QStringList& sentences)
{
    const auto stored = m_sentences.constFind(messageIndex);
    if (stored == m_sentences.constEnd()) {
        initializeSentences(messageIndex, sentences);
        return;
    }
    if (sentences.size() <= stored->size())
        return;
    m_sentences.insert(messageIndex, sentences);
    m_used.insert(messageIndex, true);
    const int oldCount = getVisibleSentenceCount(messageIndex);
    const int newCount = std::max(oldCount, sentences.isEmpty() ? 0 : 1);
    m_visibleCount.insert(messageIndex, newCount);
    if (newCount > oldCount)
        notifyVisibilityListeners(messageIndex, newCount, oldCount);
    notifyListeners();
}

void ProgressiveTextRevealManager::revealAllSentences(int messageIndex)
{
    const QStringList sentences = m_sentences.value(messageIndex);
    if (sentences.isEmpty()) {
        qDebug().nospace() << "⚠️ REVEAL ALL: msg=" << messageIndex << " has no sentences to reveal";
        return;
    }
    const bool truncated = ChatTextRenderingService::instance().looksTruncated(sentences.join(u' '));
    const int target = static_cast<int>(sentences.size()) - (truncated && sentences.size() > 1 ? 1 : 0);
    const int oldCount = getVisibleSentenceCount(messageIndex);
    if (oldCount >= target)
        return;
    m_visibleCount.insert(messageIndex, target);
    notifyVisibilityListeners(messageIndex, target, oldCount);
    notifyListeners();
}

void ProgressiveTextRevealManager::startAutoRevealTimer(int messageIndex)
{
    if (const Clock::TimerId running = m_autoRevealTimers.take(messageIndex))
        Clock::instance().cancel(running);
    scheduleAutoRevealTick(messageIndex);
}

void ProgressiveTextRevealManager::scheduleAutoRevealTick(int messageIndex)
{
    const Clock::TimerId id = Clock::instance().schedule(kAutoRevealIntervalMs, this, [this, messageIndex] {
        m_autoRevealTimers.remove(messageIndex);
        const int total = static_cast<int>(m_sentences.value(messageIndex).size());
        const int oldCount = getVisibleSentenceCount(messageIndex);
        if (total == 0 || oldCount >= total)
            return;
        // Re-armed before notifying, so a listener that clears the manager ends the timer.
        scheduleAutoRevealTick(messageIndex);
        const int newCount = oldCount + 1;
        m_visibleCount.insert(messageIndex, newCount);
        callGuarded(QStringLiteral("[ProgressiveTextRevealManager] haptic failed:"), &HapticFeedback::lightImpact);
        notifyVisibilityListeners(messageIndex, newCount, oldCount);
        notifyListeners();
    });
    m_autoRevealTimers.insert(messageIndex, id);
}

void ProgressiveTextRevealManager::clearAll()
{
    cancelAutoRevealTimers();
    m_sentences.clear();
    m_visibleCount.clear();
    m_used.clear();
    notifyListeners();
}

void ProgressiveTextRevealManager::dispose()
{
    cancelAutoRevealTimers();
    m_listeners.clear();
    m_visibilityListeners.clear();
    clearAll();
}

void ProgressiveTextRevealManager::cancelAutoRevealTimers()
{
    for (const Clock::TimerId id : std::as_const(m_autoRevealTimers))
        Clock::instance().cancel(id);
    m_autoRevealTimers.clear();
}

const QStringList* ProgressiveTextRevealManager::getSentences(int messageIndex) const
{
    const auto found = m_sentences.constFind(messageIndex);
    return found == m_sentences.constEnd() ? nullptr : &*found;
}

ProgressiveTextRevealManager::ListenerId ProgressiveTextRevealManager::addListener(Listener listener)
{
    const ListenerId id = m_nextListenerId++;
    m_listeners.append({ id, std::move(listener) });
    return id;
}

ProgressiveTextRevealManager::ListenerId ProgressiveTextRevealManager::addVisibilityListener(
    VisibilityListener listener)
{
    const ListenerId id = m_nextListenerId++;
    m_visibilityListeners.append({ id, std::move(listener) });
    return id;
}

void ProgressiveTextRevealManager::removeListener(ListenerId id)
{
    m_listeners.removeIf([id](const auto& entry) { return entry.first == id; });
}

void ProgressiveTextRevealManager::removeVisibilityListener(ListenerId id)
{
    m_visibilityListeners.removeIf([id](const auto& entry) { return entry.first == id; });
}

void ProgressiveTextRevealManager::notifyListeners()
{
    if (FramePhase::isBuilding()) {
        FramePhase::addPostFrameCallback([this] { callListeners(); });
        return;
    }
    callListeners();
}

void ProgressiveTextRevealManager::callListeners()
{
    // A copy: a listener may remove itself or another; one removed meanwhile is skipped.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        if (!stillRegistered(m_listeners, id))
            continue;
        callGuarded(QStringLiteral("⚠️ LISTENER error:"), listener);
    }
}

void ProgressiveTextRevealManager::notifyVisibilityListeners(int messageIndex, int newCount, int oldCount)
{
    const auto listeners = m_visibilityListeners;
    for (const auto& [id, listener] : listeners) {
        if (!stillRegistered(m_visibilityListeners, id))
            continue;
        callGuarded(QStringLiteral("⚠️ VISIBILITY LISTENER error for msg=%1:").arg(messageIndex), listener,
            messageIndex, newCount, oldCount);
    }
}
