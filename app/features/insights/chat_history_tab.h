#pragma once

#include "app/models/chat_display_messages_response.h"
#include "app/models/get_chat_history_response_model.h"

#include <QList>
#include <QWidget>

class ChatHistoryBubbles;
class QScrollArea;
class QStackedLayout;

// The session details' "Messages" tab: the session's messages as bubbles, and "Continue this
// conversation", which leaves the main shell on this session as the only route. It loads when it
// is created.
class ChatHistoryTab : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kGreeting = "Hi! I'm Talvio. How are you feeling today?";

    explicit ChatHistoryTab(QString sessionId, QWidget* parent = nullptr);

    const QString sessionId;
    bool isLoadingHistory() const { return m_isLoadingHistory; }
    const QList<ChatDisplayMessagesResponse>& historyMessages() const { return m_historyMessages; }

    // One entry per message worth listing, in order; none unless the history's status is "true".
    static QList<ChatDisplayMessagesResponse> convert(const GetChatHistoryResponseModel& history);

private:
    void getChatHistory();
    void handleContinueTopic();
    void refresh();

    bool m_isLoadingHistory = true;
    QList<ChatDisplayMessagesResponse> m_historyMessages;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_empty = nullptr;
    QScrollArea* m_list = nullptr;
    ChatHistoryBubbles* m_bubbles = nullptr;
};
