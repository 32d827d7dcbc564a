/*
 * Cross-fades from one tip to the next. setText() keeps the outgoing text and runs the controller
 * from 0 to 1, and each change of its value triggers a repaint. paintEvent() derives both
 * opacities and the vertical offset from that single value.
 */
#include "app/features/connect/tip_headline.h"

#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QPainter>

TipHeadline::TipHeadline(const TextStyle& style, qint64 slideMs, double slide, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_slide(slide)
    , m_controller(new AnimationController(slideMs, this))
{
    // At 1 the headline counts as settled, so nothing animates before a first change.
    m_controller->setValue(1);
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TipHeadline::setText(const QString& text)
{
    // Without this check, setting the same tip again would restart the fade.
    if (text == m_text)
        return;
    m_previous = m_text;
    m_text = text;
    // A first tip has nothing to replace, so it appears at once.
    if (m_previous.isEmpty())
        m_controller->setValue(1);
    else
        m_controller->forward(0);
    update();
}

double TipHeadline::transition() const
{
    return m_controller->value();
}

QSize TipHeadline::sizeHint() const
{
    // Two lines: every tip fits in two at the view's width.
    return QSize(320, static_cast<int>(std::ceil(2 * m_style.lineHeight())));
}

void TipHeadline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_style.font());
    painter.setPen(m_style.color);
    const double t = Curves::easeOut.transform(m_controller->value());
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    if (t < 1 && !m_previous.isEmpty()) {
        painter.setOpacity(1 - t);
        painter.drawText(rect(), flags, m_previous);
    }
    painter.setOpacity(t);
    // At t = 0.75 the old tip has opacity 0.25 and the new one sits a quarter of the slide
    // distance below its place.
    const double rise = (1 - t) * m_slide * height();
    painter.drawText(QRectF(rect()).translated(0, rise), flags, m_text);
}
