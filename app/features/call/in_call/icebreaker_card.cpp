/*
 * Draws one question card with a QPainter. The widget holds the two strings, and its paintEvent
 * passes them to the static paint, which can equally draw into a box on another painter. The parts
 * are laid out from top to bottom, card, chip, question, each placed from the one before. The
 * painter's state is saved and restored, so the caller finds it unchanged.
 */
#include "app/features/call/in_call/icebreaker_card.h"

#include "app/features/call/in_call/in_call_style.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

IcebreakerCard::IcebreakerCard(QString category, QString question, QWidget* parent)
    : QWidget(parent)
    , m_category(std::move(category))
    , m_question(std::move(question))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void IcebreakerCard::paint(QPainter& painter, const QRectF& box, const QString& category, const QString& question)
{
    const InCallStyle& style = InCallStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card = box.adjusted(8, 0, -8, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.categoryColour(category));
    painter.drawRoundedRect(card, 24, 24);

    // In a box of 340 by 200 the card is 324 wide, and 284 by 160 remain inside the padding.
    const QRectF inner = card.adjusted(20, 20, -20, -20);
    const QString label = category.toUpper();
    const QFont chipFont = style.cardCategory.font();
    const QFontMetricsF chipMetrics(chipFont);
    // The chip grows with its label: 10 pixels on the left and right, 4 above and below.
    const QRectF chip(inner.left(), inner.top(), chipMetrics.horizontalAdvance(label) + 20, chipMetrics.height() + 8);
    painter.setBrush(style.chipOnCard);
    painter.drawRoundedRect(chip, 12, 12);
    painter.setFont(chipFont);
    painter.setPen(style.cardCategory.color);
    painter.drawText(chip, Qt::AlignCenter, label);

    // The question, wrapped, centred in the height left under the chip.
    const QFont questionFont = style.cardQuestion.font();
    const qreal lineHeight = style.cardQuestion.lineHeight();
    QTextLayout layout(TextPainter::withLineBreaks(question), questionFont);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(inner.width());
        // The positions come from the converted text but cut the original one, so withLineBreaks
        // must keep every character at its index. Trimming drops the space or break at the wrap.
        lines << question.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const QRectF area(inner.left(), chip.bottom() + 8, inner.width(), inner.bottom() - chip.bottom() - 8);
    const int fitting = std::max(1, static_cast<int>(area.height() / lineHeight));
    if (lines.size() > fitting) {
        const QString rest = QStringList(lines.mid(fitting - 1)).join(QLatin1Char(' '));
        lines = lines.mid(0, fitting - 1);
        lines << QFontMetricsF(questionFont).elidedText(rest, Qt::ElideRight, inner.width());
    }
    // Two lines of 24 in a height of 100 start 26 pixels below the top of the area.
    qreal y = area.top() + (area.height() - lines.size() * lineHeight) / 2;
    painter.setFont(questionFont);
    painter.setPen(style.cardQuestion.color);
    for (const QString& line : lines) {
        painter.drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    painter.restore();
}

void IcebreakerCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_category, m_question);
}
