#include "packages/chat/presentation/widgets/message_bubble.h"

#include "packages/chat/presentation/widgets/bubble_text.h"
#include "packages/chat/presentation/widgets/chat_module_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QLayout>
#include <QToolButton>

MessageBubble::MessageBubble(const Message& message, QWidget* parent)
    : BubbleRow(new BubbleBox(message.sender == MessageSender::user ? ChatModuleStyle::standard().userBubble
                                                                    : ChatModuleStyle::standard().assistantBubble,
                    message.sender == MessageSender::user),
        message.sender == MessageSender::user, parent)
    , m_message(message)
{
    const ChatModuleStyle& style = ChatModuleStyle::standard();
    const bool isUser = message.sender == MessageSender::user;
    const QColor text = isUser ? style.onUserBubble : style.onAssistantBubble;
    setObjectName(isUser ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));

    m_content = new BubbleText(message.content);
    m_content->setObjectName(QStringLiteral("messageContent"));
    m_content->setStyleSheet(style.messageTextSheet(text));
    bubble()->layout()->addWidget(m_content);

    if (!message.hasThinking())
        return;
    const QColor title = isUser ? style.userThinkingTitle : style.assistantThinking;
    const QColor body = isUser ? style.userThinkingBody : style.assistantThinking;
    m_thinkingToggle = new QToolButton;
    m_thinkingToggle->setObjectName(QStringLiteral("thinkingToggle"));
    m_thinkingToggle->setText(QStringLiteral("View thinking process"));
    m_thinkingToggle->setCheckable(true);
    m_thinkingToggle->setArrowType(Qt::RightArrow);
    m_thinkingToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_thinkingToggle->setCursor(Qt::PointingHandCursor);
    m_thinkingToggle->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: %2px; border: none; background: transparent; }")
            .arg(cssColor(title))
            .arg(style.thinkingFontSize));
    m_thinking = plainLabel(*message.thinkingContent);
    m_thinking->setObjectName(QStringLiteral("thinkingContent"));
    m_thinking->setWordWrap(true);
    m_thinking->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_thinking->setStyleSheet(QStringLiteral("color: %1; font-size: %3px; font-style: italic; background: %2; "
                                             "border-radius: %4px; padding: 8px;")
                                  .arg(cssColor(body), cssColor(style.thinkingFill))
                                  .arg(style.thinkingFontSize)
                                  .arg(style.thinkingRadius));
    m_thinking->hide();
    connect(m_thinkingToggle, &QToolButton::toggled, this, [this](bool open) {
        m_thinkingToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_thinking->setVisible(open);
    });
    bubble()->layout()->addWidget(m_thinkingToggle);
    bubble()->layout()->addWidget(m_thinking);
}
