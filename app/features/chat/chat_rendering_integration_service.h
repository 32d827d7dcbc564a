#pragma once

#include "app/features/chat/progressive_text_reveal_manager.h"
#include "app/models/chat_display_messages_response.h"
#include "app/models/text_highlighting_state.h"
#include "packages/core/clock/clock.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class ChatTTSManager;
class FrameUpdateScheduler;
class SentenceRevealController;

// What a reply's view is drawn from.
struct MessageRevealContent {
    TextHighlightingState highlightingState;
    // The sentence reveal controller's sentences and visible count for the reply.
    QStringList sentences;
    int visibleCount = 0;
    bool isRevealActive = false;
    bool progressiveRevealEnabled = false;
    bool streamingShown = false;
    bool showCursor = false;
};

// Links the chat screen with the progressive reveal: applies the display options, sets up and
// grows the progressive reveal of replies as they are displayed, and refreshes and scrolls the
// screen when sentences appear (refreshes at most once per frame).
class ChatRenderingIntegrationService : public QObject {
    Q_OBJECT
public:
    // (message index, new visible count, old visible count)
    using AutoScrollHandler = std::function<void(int, int, int)>;

    static constexpr qint64 kFallbackAutoRevealDelayMs = 1000;
    // A growing reply is split again once it has this many more characters.
    static constexpr int kReparseGrowth = 10;

    ChatRenderingIntegrationService(AutoScrollHandler autoScroll, std::function<void()> refresh,
        ChatTTSManager* ttsManager, QObject* parent = nullptr);
    ~ChatRenderingIntegrationService() override;

    void initialize();
    void updateDisplayOptions(bool progressiveRevealEnabled, bool textHighlightingEnabled);
    // Sets up or grows the reply's progressive reveal and gathers what its view shows.
    MessageRevealContent buildMessageContent(const ChatDisplayMessagesResponse& message, int index, bool streaming,
        const SentenceRevealController& revealController, bool cursorAllowed);
    // A stored reply appears whole: all its sentences at once, as this screen's.
    void revealWhole(int index, const QStringList& sentences);
    // Removes this screen's listeners and replies from the reveal manager; another screen's stay.
    void dispose();

    bool isProgressiveRevealEnabled() const { return m_progressiveRevealEnabled; }
    bool isTextHighlightingEnabled() const { return m_textHighlightingEnabled; }
    bool hasFallbackAutoReveal(int index) const { return m_fallbackTimers.contains(index); }
    int fallbackAutoRevealCount() const { return static_cast<int>(m_fallbackTimers.size()); }

private:
    void handleProgressiveRevealChange(int index, int newCount, int oldCount);
    void scheduleFallbackAutoReveal(int index, int sentenceCount);
    // The reply at index is being read along: its highlighted sentence is the one spoken.
    bool isReadAlong(int index) const;
    void setUpProgressiveReveal(int index, const QString& text);
    void cancelFallbackTimers();
    void requestRefresh();

    ProgressiveTextRevealManager& m_revealManager;
    QPointer<ChatTTSManager> m_ttsManager;
    std::function<void()> m_refresh;
    AutoScrollHandler m_autoScroll;
    QMetaObject::Connection m_highlightSubscription;
    QHash<int, Clock::TimerId> m_fallbackTimers;
    QHash<int, int> m_parsedTextLength;
    FrameUpdateScheduler* m_frameUpdate;
    ProgressiveTextRevealManager::ListenerId m_listener = 0;
    ProgressiveTextRevealManager::ListenerId m_visibilityListener = 0;
    bool m_disposed = false;
    bool m_textHighlightingEnabled = false;
    bool m_progressiveRevealEnabled = false;
};
