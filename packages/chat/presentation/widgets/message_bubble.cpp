#include "packages/chat/presentation/widgets/message_bubble.h"

#include "packages/chat/presentation/widgets/chat_colors.h"

#include <QLabel>
#include <QLayout>
#include <QToolButton>

namespace {

QString cssColour(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QColor messageBubbleWithOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

} // namespace

MessageBubble::MessageBubble(const Message& message, QWidget* parent)
    : BubbleRow(new BubbleBox(message.sender == MessageSender::user ? ChatColors::scheme().primary
                                                                    : ChatColors::assistantBubble(),
                    message.sender == MessageSender::user),
        message.sender == MessageSender::user, parent)
    , m_message(message)
{
    const ColorScheme& scheme = ChatColors::scheme();
    const bool isUser = message.sender == MessageSender::user;
    const QColor text = isUser ? scheme.onPrimary : scheme.onSurface;
    setObjectName(isUser ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));

    m_content = new QLabel(message.content);
    m_content->setObjectName(QStringLiteral("messageContent"));
    m_content->setWordWrap(true);
    m_content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_content->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(cssColour(text)));
    bubble()->layout()->addWidget(m_content);

    if (!message.hasThinking())
        return;
    const QColor title = isUser ? messageBubbleWithOpacity(scheme.onPrimary, 0.7) : scheme.onSurfaceVariant;
    const QColor body = isUser ? messageBubbleWithOpacity(scheme.onPrimary, 0.8) : scheme.onSurfaceVariant;
    m_thinkingToggle = new QToolButton;
    m_thinkingToggle->setObjectName(QStringLiteral("thinkingToggle"));
    m_thinkingToggle->setText(QStringLiteral("View thinking process"));
    m_thinkingToggle->setCheckable(true);
    m_thinkingToggle->setArrowType(Qt::RightArrow);
    m_thinkingToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_thinkingToggle->setCursor(Qt::PointingHandCursor);
    m_thinkingToggle->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: 12px; border: none; background: transparent; }")
            .arg(cssColour(title)));
    m_thinking = new QLabel(*message.thinkingContent);
    m_thinking->setObjectName(QStringLiteral("thinkingContent"));
    m_thinking->setWordWrap(true);
    m_thinking->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_thinking->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-style: italic; background: rgba(0, 0, 0, 0.1); "
                       "border-radius: 8px; padding: 8px;")
            .arg(cssColour(body)));
    m_thinking->hide();
    connect(m_thinkingToggle, &QToolButton::toggled, this, [this](bool open) {
        m_thinkingToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_thinking->setVisible(open);
    });
    bubble()->layout()->addWidget(m_thinkingToggle);
    bubble()->layout()->addWidget(m_thinking);
}
