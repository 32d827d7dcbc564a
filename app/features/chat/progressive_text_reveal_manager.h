#pragma once

#include "packages/core/clock/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

// The app-wide register of which sentences of which chat message are visible while progressive
// reveal is on, with the listeners that refresh and scroll the chat screen when that changes.
// Messages are keyed by their index in the chat screen's list.
class ProgressiveTextRevealManager : public QObject {
    Q_OBJECT
public:
    using ListenerId = quint64;
    using Listener = std::function<void()>;
    // (message index, new visible count, old visible count)
    using VisibilityListener = std::function<void(int, int, int)>;

    static constexpr qint64 kAutoRevealIntervalMs = 1500;

    static ProgressiveTextRevealManager& instance();

    // Stores the message's sentences and shows the first (none for an empty list); a message that
    // showed more goes back to one.
    void initializeSentences(int messageIndex, const QStringList& sentences);
    // Takes a longer list for a message that is still growing; the visible count stays.
    void updateSentencesIfExpanded(int messageIndex, const QStringList& sentences);
    // Shows every sentence, except a last one that looks cut off when there are several.
    void revealAllSentences(int messageIndex);
    // Uncovers one more sentence of the message every 1.5 s until all are visible.
    void startAutoRevealTimer(int messageIndex);
    // Cancels every timer and forgets every message.
    void clearAll();
    // Also drops every listener; the manager stays usable.
    void dispose();

    const QStringList* getSentences(int messageIndex) const;
    int getVisibleSentenceCount(int messageIndex) const { return m_visibleCount.value(messageIndex, 0); }
    bool hasUsedProgressiveReveal(int messageIndex) const { return m_used.value(messageIndex, false); }
    bool isAutoRevealRunning(int messageIndex) const { return m_autoRevealTimers.contains(messageIndex); }

    // Listeners are called in the order they were added; the returned id removes one.
    ListenerId addListener(Listener listener);
    ListenerId addVisibilityListener(VisibilityListener listener);
    void removeListener(ListenerId id);
    void removeVisibilityListener(ListenerId id);
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }
    int visibilityListenerCount() const { return static_cast<int>(m_visibilityListeners.size()); }

private:
    ProgressiveTextRevealManager() = default;

    void scheduleAutoRevealTick(int messageIndex);
    void cancelAutoRevealTimers();
    // Called after the current frame when a view is being built, else at once.
    void notifyListeners();
    void notifyVisibilityListeners(int messageIndex, int newCount, int oldCount);
    void callListeners();

    QHash<int, QStringList> m_sentences;
    QHash<int, int> m_visibleCount;
    QHash<int, bool> m_used;
    QHash<int, Clock::TimerId> m_autoRevealTimers;
    QList<std::pair<ListenerId, Listener>> m_listeners;
    QList<std::pair<ListenerId, VisibilityListener>> m_visibilityListeners;
    ListenerId m_nextListenerId = 1;
};
