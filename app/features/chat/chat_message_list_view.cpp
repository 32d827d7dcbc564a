#include "app/features/chat/chat_message_list_view.h"

#include "app/core/design/scroll_controller.h"
#include "app/features/chat/chat_home_state.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

constexpr auto kTroubleLoading = "We had trouble loading that response.";
constexpr auto kRetryLabel = "Tap to retry";

bool isFailed(const ChatDisplayMessagesResponse& message)
{
    return message.status == QLatin1String(ChatHomeState::kFailed);
}

} // namespace

ChatMessageListView::ChatMessageListView(ScrollController* scroll, std::function<void(int)> onRetry, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_style(ChatHomeStyle::current())
    , m_scroll(scroll)
    , m_onRetry(std::move(onRetry))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        viewport()->update();
        if (m_scroll && m_scroll->offset() != value)
            m_scroll->jumpTo(value);
    });
}

bool ChatMessageListView::isUser(const ChatDisplayMessagesResponse& message)
{
    return !message.messageText.value_or(QString()).isEmpty();
}

QString ChatMessageListView::displayText(const ChatDisplayMessagesResponse& message)
{
    if (isUser(message))
        return *message.messageText;
    const QString reply = message.responseText.value_or(QString());
    if (!reply.isEmpty())
        return reply;
    if (isFailed(message))
        return QString::fromLatin1(kTroubleLoading);
    if (message.status == QLatin1String(ChatHomeState::kProcessing))
        return QString::fromLatin1(ChatHomeState::kLoadingConversation);
    return reply;
}

void ChatMessageListView::setMessages(const QList<ChatDisplayMessagesResponse>& messages)
{
    m_messages = messages;
    relayout();
}

void ChatMessageListView::updateMessage(int index, const ChatDisplayMessagesResponse& message)
{
    if (index < 0 || index >= m_messages.size())
        return;
    m_messages[index] = message;
    relayout();
}

void ChatMessageListView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

ChatMessageListView::Row ChatMessageListView::measure(const ChatDisplayMessagesResponse& message, double top) const
{
    const double width = viewport()->width() - 2.0 * m_style.sideMargin;
    const double maxText = width * m_style.bubbleWidthShare - 2.0 * m_style.bubblePadding;
    const bool user = isUser(message);
    const TextStyle& text = user ? m_style.userText : m_style.companionText;
    const QFontMetricsF metrics(text.font());
    const QRectF bounds
        = metrics.boundingRect(QRectF(0, 0, std::max(40.0, maxText), 1e6), Qt::TextWordWrap, displayText(message));
    Row row;
    row.top = top;
    double height = bounds.height() + 2.0 * m_style.bubblePadding;
    double bubbleWidth = bounds.width() + 2.0 * m_style.bubblePadding;
    if (isFailed(message)) {
        const QFontMetricsF retry(m_style.retryText.font());
        height += retry.height() + 6.0;
        bubbleWidth = std::max(
            bubbleWidth, retry.horizontalAdvance(QString::fromLatin1(kRetryLabel)) + 2.0 * m_style.bubblePadding);
    }
    const double left = user ? m_style.sideMargin + width - bubbleWidth : m_style.sideMargin;
    row.bubble = QRectF(left, top, bubbleWidth, height);
    if (isFailed(message)) {
        const QFontMetricsF retry(m_style.retryText.font());
        row.retry = QRectF(left + m_style.bubblePadding, top + height - m_style.bubblePadding - retry.height(),
            bubbleWidth - 2.0 * m_style.bubblePadding, retry.height());
    }
    row.height = height + m_style.bubbleSpacing;
    return row;
}

void ChatMessageListView::relayout()
{
    m_rows.clear();
    double top = m_style.bubbleSpacing;
    for (const ChatDisplayMessagesResponse& message : m_messages) {
        m_rows.append(measure(message, top));
        top += m_rows.last().height;
    }
    m_contentHeight = top;
    syncScrollBar();
    viewport()->update();
}

void ChatMessageListView::syncScrollBar()
{
    const int maximum = std::max(0, static_cast<int>(std::ceil(m_contentHeight)) - viewport()->height());
    verticalScrollBar()->setRange(0, maximum);
    verticalScrollBar()->setPageStep(viewport()->height());
    if (m_scroll)
        m_scroll->setMaxScrollExtent(maximum);
}

void ChatMessageListView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(viewport()->rect(), m_style.page);
    const double offset = verticalScrollBar()->value();
    const double bottom = offset + viewport()->height();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        if (row.top + row.height < offset || row.top > bottom)
            continue;
        const ChatDisplayMessagesResponse& message = m_messages.at(i);
        const bool user = isUser(message);
        const QRectF bubble = row.bubble.translated(0, -offset);
        QPainterPath path;
        path.addRoundedRect(bubble, m_style.bubbleRadius, m_style.bubbleRadius);
        painter.fillPath(path, user ? m_style.userBubble : m_style.companionBubble);
        if (!user) {
            painter.setPen(QPen(m_style.companionBorder, 1.0));
            painter.drawPath(path);
        }
        const bool pending = !user && message.status == QLatin1String(ChatHomeState::kProcessing)
            && message.responseText.value_or(QString()).isEmpty();
        const bool trouble = !user && isFailed(message) && message.responseText.value_or(QString()).isEmpty();
        const TextStyle& text = user ? m_style.userText
            : pending                ? m_style.pendingText
            : trouble                ? m_style.failedText
                                     : m_style.companionText;
        painter.setFont(text.font());
        painter.setPen(text.color);
        const QRectF textRect = bubble.adjusted(m_style.bubblePadding, m_style.bubblePadding, -m_style.bubblePadding,
            -m_style.bubblePadding - (row.retry.isNull() ? 0.0 : row.retry.height() + 6.0));
        painter.drawText(textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, displayText(message));
        if (!row.retry.isNull()) {
            painter.setFont(m_style.retryText.font());
            painter.setPen(m_style.retryText.color);
            painter.drawText(
                row.retry.translated(0, -offset), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kRetryLabel));
        }
    }
}

void ChatMessageListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ChatMessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position() + QPointF(0, verticalScrollBar()->value());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows.at(i).retry.isNull() && m_rows.at(i).bubble.contains(at)) {
            if (m_onRetry)
                m_onRetry(i);
            return;
        }
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ChatMessageListView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        m_style = ChatHomeStyle::current();
        relayout();
    }
}
