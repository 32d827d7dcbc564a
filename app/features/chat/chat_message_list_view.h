#pragma once

#include "app/features/chat/chat_home_style.h"
#include "app/models/chat_display_messages_response.h"

#include <QAbstractScrollArea>
#include <QList>

#include <functional>

class ScrollController;

// The companion chat's message list, drawn as bubbles: the user's on the right, the companion's on
// the left, a pending reply as "Loading conversation...", a failed one with a retry control. Only
// the bubbles in view are painted; heights are measured once per text and width.
class ChatMessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ChatMessageListView(ScrollController* scroll, std::function<void(int)> onRetry, QWidget* parent = nullptr);

    void setMessages(const QList<ChatDisplayMessagesResponse>& messages);
    // The record at index changed its text only.
    void updateMessage(int index, const ChatDisplayMessagesResponse& message);
    void scrollToEnd();

    // What a record shows as its text.
    static QString displayText(const ChatDisplayMessagesResponse& message);
    static bool isUser(const ChatDisplayMessagesResponse& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Row {
        double top = 0.0;
        double height = 0.0;
        QRectF bubble;
        QRectF retry;
    };

    void relayout();
    Row measure(const ChatDisplayMessagesResponse& message, double top) const;
    void syncScrollBar();

    ChatHomeStyle m_style;
    ScrollController* m_scroll;
    std::function<void(int)> m_onRetry;
    QList<ChatDisplayMessagesResponse> m_messages;
    QList<Row> m_rows;
    double m_contentHeight = 0.0;
};
