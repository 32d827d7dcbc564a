/*
 * Shows a pill with three bouncing dots that fades in and grows the first time it becomes visible.
 * One controller drives both effects: each new value sets the opacity and requests a repaint, and
 * paintEvent() derives the pill's size from the same value.
 */
#include "app/features/call/in_call/typing_indicator.h"

#include "app/features/call/in_call/bouncing_dot.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

TypingIndicator::TypingIndicator(bool isMe, QWidget* parent)
    : QWidget(parent)
    , m_isMe(isMe)
    , m_appear(new AnimationController(kAppearMs, this))
    , m_dots(new QWidget(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_dots->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(m_dots);
    row->setContentsMargins(0, 0, 0, 0);
    // Each dot's own margins keep them 5 apart.
    row->setSpacing(0);
    for (const qint64 delay : { 0, 200, 400 })
        row->addWidget(new BouncingDot(delay, m_dots));
    m_dots->adjustSize();
    // Leaves 12 pixels beside the dots and 4 above and below, which the move to (12, 4) relies on.
    setFixedSize(m_dots->width() + 24, m_dots->height() + 8);
    m_dots->move(12, 4);
    auto* fade = new QGraphicsOpacityEffect(this);
    // Starts fully transparent, so nothing shows before the controller's first value.
    fade->setOpacity(0.0);
    setGraphicsEffect(fade);
    connect(m_appear, &AnimationController::valueChanged, this, [this, fade](double value) {
        fade->setOpacity(Curves::easeOut.transform(value));
        update();
    });
}

// The flag lets the animation run once; hiding and showing the indicator again does not replay it.
void TypingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_appear->forward();
}

void TypingIndicator::paintEvent(QPaintEvent*)
{
    const InCallStyle& style = InCallStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grows from 80 % to full size as it fades in.
    const double scale = 0.8 + 0.2 * Curves::easeOut.transform(m_appear->value());
    // The half-pixel inset keeps the 1 pixel border inside the widget, where it is not clipped.
    const QRectF full = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QRectF pill(QPointF(0, 0), full.size() * scale);
    pill.moveCenter(full.center());
    painter.setPen(QPen(style.typingBorder, 1));
    painter.setBrush(m_isMe ? style.accent : style.typingPartner);
    painter.drawRoundedRect(pill, 16, 16);
}
