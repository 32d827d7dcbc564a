/*
 * Tracks how many leading sentences of each message are visible, in hashes keyed by message index,
 * and tells two kinds of listener. A change stores the new count first, then calls the visibility
 * listeners with the new and old counts, but only when the count grew, and then the plain
 * listeners. Visibility listeners run at once, while plain ones wait for the end of the frame if a
 * view is being built. Timer ticks take the same path, one sentence at a time, and re-arm
 * themselves until nothing is left to show.
 */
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
    return std::any_of(list.cbegin(), list.cend(), [id](const auto& entry) { return entry.id == id; });
}

} // namespace

ProgressiveTextRevealManager& ProgressiveTextRevealManager::instance()
{
    // Allocated once and never deleted, so callbacks that capture this stay valid and objects torn
    // down at exit can still remove their listeners.
    static auto* manager = new ProgressiveTextRevealManager();
    return *manager;
}

void ProgressiveTextRevealManager::initializeSentences(int messageIndex, const QStringList& sentences, Owner owner)
{
    m_sentences.insert(messageIndex, sentences);
    m_owners.insert(messageIndex, owner);
    m_used.insert(messageIndex, true);
    // Read before the insert below overwrites it. A message going from 3 visible back to 1 has not
    // grown, so only the plain listeners hear of it.
    const int oldCount = getVisibleSentenceCount(messageIndex);
    const int newCount = sentences.isEmpty() ? 0 : 1;
    m_visibleCount.insert(messageIndex, newCount);
    if (newCount > oldCount)
        notifyVisibilityListeners(messageIndex, newCount, oldCount);
    notifyListeners();
}

void ProgressiveTextRevealManager::updateSentencesIfExpanded(
    int messageIndex, const QStringList& sentences, Owner owner)
{
    const auto stored = m_sentences.constFind(messageIndex);
    if (stored == m_sentences.constEnd()) {
        initializeSentences(messageIndex, sentences, owner);
        return;
    }
    // A list of the same length or shorter is ignored even if its text differs, and the owner then
    // stays the same too.
    if (sentences.size() <= stored->size())
        return;
    m_sentences.insert(messageIndex, sentences);
    m_owners.insert(messageIndex, owner);
    m_used.insert(messageIndex, true);
    const int oldCount = getVisibleSentenceCount(messageIndex);
    // With 3 of 4 sentences visible and a list grown to 6, the count stays 3. If the stored list
    // was empty, it rises from 0 to 1 and the visibility listeners are told.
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
    // Five sentences with a cut-off end give 4, but a single cut-off sentence still gives 1, so
    // the message is not left blank.
    const int target = static_cast<int>(sentences.size()) - (truncated && sentences.size() > 1 ? 1 : 0);
    const int oldCount = getVisibleSentenceCount(messageIndex);
    // Never hides what is already visible. A running reveal timer is not stopped here: its next
    // tick ends it if all are shown, or uncovers the sentence held back.
    if (oldCount >= target)
        return;
    m_visibleCount.insert(messageIndex, target);
    notifyVisibilityListeners(messageIndex, target, oldCount);
    notifyListeners();
}

void ProgressiveTextRevealManager::startAutoRevealTimer(int messageIndex)
{
    // take returns 0 when no timer runs. Cancelling the old one keeps a single timer per message
    // and starts a full interval again.
    if (const Clock::TimerId running = m_autoRevealTimers.take(messageIndex))
        Clock::instance().cancel(running);
    scheduleAutoRevealTick(messageIndex);
}

void ProgressiveTextRevealManager::scheduleAutoRevealTick(int messageIndex)
{
    // Each tick arms the next. With 3 sentences and 1 visible, the second appears after 1.5 s and
    // the third after 3 s; the tick at 4.5 s finds none left and ends without notifying.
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
        // Guarded, since the new count is already stored and the listeners still have to hear of
        // it.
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
    m_owners.clear();
    // Only plain listeners learn of the clearing; visibility listeners get no call for counts that
    // drop to 0.
    notifyListeners();
}

void ProgressiveTextRevealManager::dispose()
{
    cancelAutoRevealTimers();
    // Dropped before clearAll, so its notification reaches no one. The id counter runs on, so an
    // old id cannot remove a listener added later.
    m_listeners.clear();
    m_visibilityListeners.clear();
    clearAll();
}

void ProgressiveTextRevealManager::release(Owner owner)
{
    m_listeners.removeIf([owner](const auto& entry) { return entry.owner == owner; });
    m_visibilityListeners.removeIf([owner](const auto& entry) { return entry.owner == owner; });
    // Listeners without an owner, such as the one ChatTextHighlightingManager adds, do not keep
    // the register filled; they stay registered and hear the clearing.
    const auto ownedByAScreen = [](const auto& entry) { return entry.owner != nullptr; };
    if (std::none_of(m_listeners.cbegin(), m_listeners.cend(), ownedByAScreen)
        && std::none_of(m_visibilityListeners.cbegin(), m_visibilityListeners.cend(), ownedByAScreen)) {
        clearAll();
        return;
    }
    // Another screen still listens: only what this one set up goes, quietly.
    for (const int index : m_owners.keys(owner))
        forget(index);
}

void ProgressiveTextRevealManager::forget(int messageIndex)
{
    // The timer goes along with the data, or a message set up later under the same index would
    // inherit its ticks.
    if (const Clock::TimerId running = m_autoRevealTimers.take(messageIndex))
        Clock::instance().cancel(running);
    m_sentences.remove(messageIndex);
    m_visibleCount.remove(messageIndex);
    m_used.remove(messageIndex);
    m_owners.remove(messageIndex);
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
    // Null means an unknown message, unlike a pointer to an empty list. The pointer leads into the
    // hash, so use it before the register changes again.
    return found == m_sentences.constEnd() ? nullptr : &*found;
}

ProgressiveTextRevealManager::ListenerId ProgressiveTextRevealManager::addListener(Listener listener, Owner owner)
{
    // One counter serves both lists, so no id appears twice. It starts at 1, which leaves 0 free
    // for "none".
    const ListenerId id = m_nextListenerId++;
    m_listeners.append({ id, owner, std::move(listener) });
    return id;
}

ProgressiveTextRevealManager::ListenerId ProgressiveTextRevealManager::addVisibilityListener(
    VisibilityListener listener, Owner owner)
{
    const ListenerId id = m_nextListenerId++;
    m_visibilityListeners.append({ id, owner, std::move(listener) });
    return id;
}

void ProgressiveTextRevealManager::removeListener(ListenerId id)
{
    m_listeners.removeIf([id](const auto& entry) { return entry.id == id; });
}

void ProgressiveTextRevealManager::removeVisibilityListener(ListenerId id)
{
    m_visibilityListeners.removeIf([id](const auto& entry) { return entry.id == id; });
}

void ProgressiveTextRevealManager::notifyListeners()
{
    if (FramePhase::isBuilding()) {
        // The listener list is read when the callback runs, so one removed before the frame ends
        // is not called. Each notification during a build queues its own callback.
        FramePhase::addPostFrameCallback([this] { callListeners(); });
        return;
    }
    callListeners();
}

void ProgressiveTextRevealManager::callListeners()
{
    // A copy: a listener may remove itself or another; one removed meanwhile is skipped.
    const auto listeners = m_listeners;
    for (const auto& listener : listeners) {
        if (!stillRegistered(m_listeners, listener.id))
            continue;
        callGuarded(QStringLiteral("⚠️ LISTENER error:"), listener.call);
    }
}

void ProgressiveTextRevealManager::notifyVisibilityListeners(int messageIndex, int newCount, int oldCount)
{
    // Copied for the same reason as in callListeners; a listener added during the round is first
    // called in the next one.
    const auto listeners = m_visibilityListeners;
    for (const auto& listener : listeners) {
        if (!stillRegistered(m_visibilityListeners, listener.id))
            continue;
        callGuarded(QStringLiteral("⚠️ VISIBILITY LISTENER error for msg=%1:").arg(messageIndex), listener.call,
            messageIndex, newCount, oldCount);
    }
}
