#include "packages/chat/presentation/widgets/streaming_message_bubble.h"

#include "packages/chat/presentation/widgets/bubble_text.h"
#include "packages/chat/presentation/widgets/chat_module_style.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>

StreamingMessageBubble::StreamingMessageBubble(QWidget* parent)
    : BubbleRow(new BubbleBox(ChatModuleStyle::standard().assistantBubble, false), false, parent)
{
    setObjectName(QStringLiteral("streamingBubble"));
    const ChatModuleStyle& style = ChatModuleStyle::standard();

    m_text = new BubbleText;
    m_text->setObjectName(QStringLiteral("streamingText"));
    m_text->setStyleSheet(style.messageTextSheet(style.onAssistantBubble));
    bubble()->layout()->addWidget(m_text);

    m_thinking = new QWidget;
    auto* row = new QHBoxLayout(m_thinking);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new CircularProgressIndicator(style.accent, 2.0, 16.0));
    auto* label = plainLabel(QStringLiteral("Talvio is thinking..."));
    label->setObjectName(QStringLiteral("thinkingLabel"));
    label->setStyleSheet(style.messageTextSheet(style.onAssistantBubble) + QStringLiteral(" font-style: italic;"));
    row->addWidget(label);
    bubble()->layout()->addWidget(m_thinking);
    setText(QString());
}

void StreamingMessageBubble::setText(const QString& text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    m_thinking->setVisible(text.isEmpty());
}

QString StreamingMessageBubble::text() const
{
    return m_text->text();
}

bool StreamingMessageBubble::isThinking() const
{
    return !m_thinking->isHidden();
}
