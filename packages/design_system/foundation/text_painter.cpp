/*
 * Breaks text into lines with QTextLayout, spaces them by the style's line height and paints them
 * aligned. layout must run first: until then lineCount is 0, visibleText is empty and paint draws
 * nothing. It leaves behind the lines, the alignment width and, when text was cut, a separate
 * elided string that replaces the last line in both visibleText and paint.
 */
#include "packages/design_system/foundation/text_painter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

TextPainter::TextPainter(QString text, TextStyle style, int maxLines, Qt::Alignment alignment)
    : m_text(std::move(text))
    , m_style(std::move(style))
    , m_maxLines(maxLines)
    , m_alignment(alignment)
{
}

TextPainter::~TextPainter() = default;

void TextPainter::layout(double maxWidth)
{
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    m_layout = std::make_unique<QTextLayout>(withLineBreaks(m_text), font);
    QTextOption option;
    option.setWrapMode(maxWidth < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    const double lineHeight = m_style.lineHeight();
    // Unlimited width still needs a finite number; the division leaves headroom for arithmetic on
    // it.
    const double wrapWidth = maxWidth < 0 ? std::numeric_limits<double>::max() / 4 : maxWidth;

    m_layout->beginLayout();
    double widest = 0.0;
    int lines = 0;
    m_exceeded = false;
    m_elidedLast.clear();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrapWidth);
        // With two lines allowed, a second line starting at 10 with length 12 ends at 22, so a
        // text of 30 characters is cut. Positions in the layout can index m_text because
        // withLineBreaks swaps one character for one.
        if (m_maxLines > 0 && lines == m_maxLines - 1 && line.textStart() + line.textLength() < m_text.size()) {
            // The last allowed line carries the rest of the text, cut with an ellipsis.
            m_exceeded = true;
            QString rest = m_text.mid(line.textStart());
            // The remainder is drawn as a single line, so its line feeds become spaces.
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            m_elidedLast = metrics.elidedText(rest, Qt::ElideRight, maxWidth < 0 ? wrapWidth : maxWidth);
        }
        // Centres the font's height in the line: with line height 24 and font height 18, the
        // second line sits at 24 + 3 = 27.
        line.setPosition(QPointF(0, lines * lineHeight + (lineHeight - metrics.height()) / 2.0));
        const double width
            = m_elidedLast.isEmpty() || !m_exceeded ? line.naturalTextWidth() : metrics.horizontalAdvance(m_elidedLast);
        widest = std::max(widest, width);
        ++lines;
        // Stopping here makes the cut line the layout's last, which visibleText and paint rely on.
        if (m_exceeded)
            break;
    }
    m_layout->endLayout();
    // Without a wrap width, lines align against the widest one.
    m_width = maxWidth < 0 ? widest : maxWidth;
    m_size = QSizeF(std::ceil(widest), lines * lineHeight);
}

int TextPainter::lineCount() const
{
    return m_layout ? m_layout->lineCount() : 0;
}

QString TextPainter::visibleText() const
{
    if (!m_layout)
        return {};
    if (!m_exceeded)
        return m_text;
    const QTextLine last = m_layout->lineAt(m_layout->lineCount() - 1);
    return m_text.left(last.textStart()) + m_elidedLast;
}

void TextPainter::paint(QPainter& painter, const QPointF& topLeft) const
{
    if (!m_layout)
        return;
    painter.save();
    painter.setPen(m_style.color);
    painter.setFont(m_style.font());
    const QFontMetricsF metrics(m_style.font());
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const bool elided = m_exceeded && i == m_layout->lineCount() - 1;
        const double width = elided ? metrics.horizontalAdvance(m_elidedLast) : line.naturalTextWidth();
        double dx = 0.0;
        if (m_alignment & Qt::AlignHCenter)
            dx = (m_width - width) / 2.0;
        else if (m_alignment & Qt::AlignRight)
            dx = m_width - width;
        const QPointF at = topLeft + QPointF(dx, line.position().y());
        // drawText expects a baseline, hence the ascent; line.draw adds the line's own position,
        // so that is subtracted first.
        if (elided)
            painter.drawText(at + QPointF(0, metrics.ascent()), m_elidedLast);
        else
            line.draw(&painter, at - line.position());
    }
    painter.restore();
}

QString TextPainter::withLineBreaks(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}
