#pragma once

#include "packages/core/clock/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

// The app-wide register of which sentences of which chat message are visible while progressive
// reveal is on, with the listeners that refresh and scroll the chat screen when that changes.
// Messages are keyed by their index in the chat screen's list. Two chat screens live at once while
// one replaces the other, so what a screen registers and sets up is marked with its owner and
// released with it, without touching the other screen's.
class ProgressiveTextRevealManager : public QObject {
    Q_OBJECT
public:
    using ListenerId = quint64;
    // The chat screen a listener or a reply belongs to; none for the app's own.
    using Owner = const QObject*;
    using Listener = std::function<void()>;
    // (message index, new visible count, old visible count)
    using VisibilityListener = std::function<void(int, int, int)>;

    static constexpr qint64 kAutoRevealIntervalMs = 1500;

    static ProgressiveTextRevealManager& instance();

    // Stores the message's sentences and shows the first (none for an empty list); a message that
    // showed more goes back to one. The reply then belongs to owner.
    void initializeSentences(int messageIndex, const QStringList& sentences, Owner owner = nullptr);
    // Takes a longer list for a message that is still growing; the visible count stays.
    void updateSentencesIfExpanded(int messageIndex, const QStringList& sentences, Owner owner = nullptr);
    // Shows every sentence, except a last one that looks cut off when there are several.
    void revealAllSentences(int messageIndex);
    // Uncovers one more sentence of the message every 1.5 s until all are visible.
    void startAutoRevealTimer(int messageIndex);
    // Cancels every timer and forgets every message.
    void clearAll();
    // Also drops every listener; the manager stays usable.
    void dispose();
    // A chat screen goes: its listeners are removed and the replies it set up forgotten, with their
    // timers. Once no other screen listens, everything is forgotten.
    void release(Owner owner);

    const QStringList* getSentences(int messageIndex) const;
    int getVisibleSentenceCount(int messageIndex) const { return m_visibleCount.value(messageIndex, 0); }
    bool hasUsedProgressiveReveal(int messageIndex) const { return m_used.value(messageIndex, false); }
    bool isAutoRevealRunning(int messageIndex) const { return m_autoRevealTimers.contains(messageIndex); }

    // Listeners are called in the order they were added; the returned id removes one.
    ListenerId addListener(Listener listener, Owner owner = nullptr);
    ListenerId addVisibilityListener(VisibilityListener listener, Owner owner = nullptr);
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
    void forget(int messageIndex);

    template <class F> struct Registered {
        ListenerId id;
        Owner owner;
        F call;
    };

    QHash<int, QStringList> m_sentences;
    QHash<int, int> m_visibleCount;
    QHash<int, bool> m_used;
    QHash<int, Clock::TimerId> m_autoRevealTimers;
    QHash<int, Owner> m_owners;
    QList<Registered<Listener>> m_listeners;
    QList<Registered<VisibilityListener>> m_visibilityListeners;
    ListenerId m_nextListenerId = 1;
};
