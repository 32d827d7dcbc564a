#include "app/core/design/styled_text.h"

#include "packages/design_system/foundation/text_painter.h"

#include <QPainter>

#include <cmath>

StyledText::StyledText(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StyledText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    changed();
}

void StyledText::setStyle(const TextStyle& style)
{
    m_style = style;
    changed();
}

void StyledText::setMaxLines(int maxLines)
{
    m_maxLines = maxLines;
    changed();
}

void StyledText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void StyledText::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    changed();
}

bool StyledText::isElided() const
{
    TextPainter painter(m_text, m_style, m_maxLines);
    painter.layout(m_wordWrap ? width() : -1.0);
    return painter.didExceedMaxLines();
}

QSize StyledText::sizeHint() const
{
    TextPainter painter(m_text, m_style, m_maxLines);
    painter.layout();
    const QSizeF size = painter.size();
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

QSize StyledText::minimumSizeHint() const
{
    if (!m_wordWrap)
        return sizeHint();
    return QSize(0, static_cast<int>(std::ceil(m_style.lineHeight())));
}

int StyledText::heightForWidth(int width) const
{
    TextPainter painter(m_text, m_style, m_maxLines);
    painter.layout(width);
    return static_cast<int>(std::ceil(painter.size().height()));
}

void StyledText::paintEvent(QPaintEvent*)
{
    TextPainter text(m_text, m_style, m_maxLines, m_alignment);
    text.layout(m_wordWrap ? width() : -1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    double top = 0.0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - text.size().height()) / 2.0;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - text.size().height();
    double left = 0.0;
    if (!m_wordWrap) {
        if (m_alignment & Qt::AlignHCenter)
            left = (width() - text.size().width()) / 2.0;
        else if (m_alignment & Qt::AlignRight)
            left = width() - text.size().width();
    }
    text.paint(painter, QPointF(left, top));
}

void StyledText::changed()
{
    updateGeometry();
    update();
}
