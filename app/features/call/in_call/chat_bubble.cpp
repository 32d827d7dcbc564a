/*
 * Draws one chat message as a rounded bubble with sender, text and time, on the right for the
 * local user and on the left for others. All geometry comes from layoutFor(), which wraps the text
 * and measures the three parts; heightForWidth(), sizeHint() and paintEvent() each compute it anew
 * from the width. The height given to the parent layout and the painted shape agree because they
 * share this one calculation.
 */
#include "app/features/call/in_call/chat_bubble.h"

#include "app/features/call/in_call/in_call_style.h"
#include "app/features/call/views/mock_participants.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr qreal kPadX = 12;
constexpr qreal kPadY = 8;
constexpr qreal kRadius = 12;
constexpr qreal kSharp = 4;

// The text laid out in width; at most maxLines (0: all), the last one ending in "…" when cut.
QStringList chatBubbleLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    // The offsets of this layout are applied to the original text below, so withLineBreaks() has
    // to keep every character at its index.
    QTextLayout layout(TextPainter::withLineBreaks(text), font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width decides where the line ends, so it must come before textLength() is
        // read and before the next line is created.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (maxLines > 0 && lines.size() > maxLines) {
        const QFontMetricsF metrics(font);
        const QString rest = QStringList(lines.mid(maxLines - 1)).join(QLatin1Char(' '));
        lines = lines.mid(0, maxLines - 1);
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

} // namespace

ChatBubble::ChatBubble(ChatFeature::Record record, bool isMe, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_record(std::move(record))
    , m_isMe(isMe)
    , m_compact(compact)
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how the text wraps, and a Qt layout asks heightForWidth() only when
    // the policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A message counts as local under either of two names, the one given by the caller or the local
// persona's.
bool ChatBubble::isLocal(const QString& sender, const QString& localName)
{
    return sender == localName || sender == MockParticipants::localPersonaName();
}

// Computes the bubble in widget coordinates from the top down. With a name height of 15, two text
// lines of 20 and a time height of 12, the bubble is 8 + 15 + 2 + 40 + 2 + 12 + 8 = 87 high.
ChatBubble::Layout ChatBubble::layoutFor(int width) const
{
    const InCallStyle& style = InCallStyle::standard();
    // The text keeps at least 40 pixels even when the widget is narrower than the free side and
    // the padding together.
    const qreal maxText = std::max<qreal>(40, width - kFreeSide - 2 * kPadX);
    const QFontMetricsF nameMetrics(style.bubbleName.font());
    const QFontMetricsF textMetrics(style.bubbleText.font());
    const QFontMetricsF timeMetrics(style.bubbleTime.font());
    const QStringList lines = chatBubbleLines(m_record.text, style.bubbleText.font(), maxText, m_compact ? 2 : 0);
    qreal textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, textMetrics.horizontalAdvance(line));
    // The bubble shrinks to its widest part, with one spare pixel, but not beyond maxText. If the
    // widest part is 119 and maxText is 200, inner is 120 and the bubble 144 wide.
    const qreal inner = std::min(maxText,
        std::max({ textWidth, nameMetrics.horizontalAdvance(m_record.sender),
            timeMetrics.horizontalAdvance(m_record.timestamp) })
            + 1);
    const qreal lineHeight = style.bubbleText.lineHeight();
    const qreal textHeight = lines.size() * lineHeight;
    const qreal height = kPadY + nameMetrics.height() + 2 + textHeight + 2 + timeMetrics.height() + kPadY;
    const qreal bubbleWidth = inner + 2 * kPadX;
    // The local user's bubble ends at the right edge of the widget, so its left side moves with
    // its width.
    const qreal left = m_isMe ? width - bubbleWidth : 0;
    Layout layout;
    layout.bubble = QRectF(left, 0, bubbleWidth, height);
    layout.name = QRectF(left + kPadX, kPadY, inner, nameMetrics.height());
    layout.text = QRectF(left + kPadX, layout.name.bottom() + 2, inner, textHeight);
    layout.time = QRectF(left + kPadX, layout.text.bottom() + 2, inner, timeMetrics.height());
    layout.lines = lines;
    return layout;
}

int ChatBubble::heightForWidth(int width) const
{
    // Rounded up so that a fractional height does not cut off the bottom edge.
    return qCeil(layoutFor(width).bubble.height());
}

QSize ChatBubble::sizeHint() const
{
    // Uses the parent's full width, or 260 while there is no parent, since the height can be told
    // only for a given width.
    const int width = parentWidget() ? parentWidget()->width() : 260;
    return QSize(width, heightForWidth(width));
}

void ChatBubble::paintEvent(QPaintEvent*)
{
    const InCallStyle& style = InCallStyle::standard();
    const Layout layout = layoutFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF& b = layout.bubble;
    // In the sheet, the corner under the author's side is sharper.
    const qreal bottomLeft = !m_compact && !m_isMe ? kSharp : kRadius;
    const qreal bottomRight = !m_compact && m_isMe ? kSharp : kRadius;
    // The outline runs clockwise from the top left, with the rectangle's corner as the control
    // point of each curve. For a local bubble of 144 by 87 at x = 0 outside compact mode, the
    // right side stops at y = 83 and curves to (140, 87), a radius of 4 instead of 12.
    QPainterPath shape;
    shape.moveTo(b.left() + kRadius, b.top());
    shape.lineTo(b.right() - kRadius, b.top());
    shape.quadTo(b.right(), b.top(), b.right(), b.top() + kRadius);
    shape.lineTo(b.right(), b.bottom() - bottomRight);
    shape.quadTo(b.right(), b.bottom(), b.right() - bottomRight, b.bottom());
    shape.lineTo(b.left() + bottomLeft, b.bottom());
    shape.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bottomLeft);
    shape.lineTo(b.left(), b.top() + kRadius);
    shape.quadTo(b.left(), b.top(), b.left() + kRadius, b.top());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isMe ? style.accent : style.partnerBubble);
    painter.drawPath(shape);

    painter.setFont(style.bubbleName.font());
    painter.setPen(style.bubbleName.color);
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter, m_record.sender);
    painter.setFont(style.bubbleText.font());
    painter.setPen(style.bubbleText.color);
    // The lines step by the same line height that layoutFor() used for the text area, so the last
    // one ends just above the gap before the time.
    qreal y = layout.text.top();
    for (const QString& line : layout.lines) {
        painter.drawText(QRectF(layout.text.left(), y, layout.text.width(), style.bubbleText.lineHeight()),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += style.bubbleText.lineHeight();
    }
    painter.setFont(style.bubbleTime.font());
    painter.setPen(style.bubbleTime.color);
    painter.drawText(layout.time, Qt::AlignLeft | Qt::AlignVCenter, m_record.timestamp);
}
