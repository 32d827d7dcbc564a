#pragma once

#include "app/models/chat_display_messages_response.h"
#include "app/models/word_alignment.h"
#include "app/services/char_alignment.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class ChatTextHighlightingManager;
class FrameUpdateScheduler;
class MixpanelAnalyticsService;
class TTSService;

// The chat screen's read-along side of spoken replies: applies the read-along options and relays
// each chunk boundary of the speech service to the word-highlighting manager, whose every new
// state refreshes the screen (at most once per frame) while it is mounted.
class ChatTTSManager : public QObject {
    Q_OBJECT
public:
    using MessagesGetter = std::function<QList<ChatDisplayMessagesResponse>()>;
    using FlagGetter = std::function<bool()>;

    ChatTTSManager(MixpanelAnalyticsService& analytics, MessagesGetter getMessages, FlagGetter isPlayTTs,
        FlagGetter isMounted, std::function<void()> refresh, TTSService* ttsService, QObject* parent = nullptr);
    ~ChatTTSManager() override;

    void configureNarrationOptions(std::optional<bool> progressiveRevealEnabled = std::nullopt,
        std::optional<bool> textHighlightingEnabled = std::nullopt);
    void handleChunkBoundary(const QList<CharAlignment>& alignments, int charOffset, const QList<int>& normToOrigMap,
        const std::optional<QList<WordAlignment>>& wordAlignments);

    // The screen's speak-replies flag and message list.
    bool isPlayTTs() const;
    QList<ChatDisplayMessagesResponse> getChatsMessages() const;

    ChatTextHighlightingManager& highlightingManager() const { return *m_highlightingManager; }
    bool isTextHighlightingEnabled() const { return m_textHighlightingEnabled; }
    bool isProgressiveRevealEnabled() const { return m_progressiveRevealEnabled; }

    void dispose();

private:
    void refreshIfMounted();
    void handlePlaybackStarted() { }

    MixpanelAnalyticsService& m_analytics;
    QPointer<TTSService> m_ttsService;
    std::function<void()> m_refresh;
    MessagesGetter m_getMessages;
    FlagGetter m_isPlayTTs;
    FlagGetter m_isMounted;
    ChatTextHighlightingManager* m_highlightingManager;
    QMetaObject::Connection m_stateSubscription;
    FrameUpdateScheduler* m_frameUpdate;
    bool m_textHighlightingEnabled = true;
    bool m_progressiveRevealEnabled = true;
    QStringList m_speechQueue;
    bool m_wasProcessing = false;
    bool m_disposed = false;
};
