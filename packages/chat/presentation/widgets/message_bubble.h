#pragma once

#include "packages/chat/domain/entities/message.h"
#include "packages/chat/presentation/widgets/bubble_box.h"

class BubbleText;
class QLabel;
class QToolButton;

// One message of the chat module: the user's at the right in the primary colour, the
// companion's at the left; with its thinking behind "View thinking process" when it has any.
class MessageBubble : public BubbleRow {
    Q_OBJECT
public:
    explicit MessageBubble(const Message& message, QWidget* parent = nullptr);

    const Message& message() const { return m_message; }
    BubbleText* content() const { return m_content; }
    // None without thinking.
    QToolButton* thinkingToggle() const { return m_thinkingToggle; }
    QLabel* thinkingLabel() const { return m_thinking; }

private:
    Message m_message;
    BubbleText* m_content;
    QToolButton* m_thinkingToggle = nullptr;
    QLabel* m_thinking = nullptr;
};
