/*
 * Paints a tappable card by hand and keeps its busy state. setBusy is the one switch: it swaps the
 * emoji for the spinner, changes the cursor and runs the fade, whose steps repaint the card at the
 * opacity of the moment. A tap does not make the card busy by itself; its owner calls setBusy
 * before and after the work.
 */
#include "app/features/connect/home/connect_action_card.h"

#include "app/features/connect/home/connect_home_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>

ConnectActionCard::ConnectActionCard(
    QString emoji, QString title, QString subtitle, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_emoji(std::move(emoji))
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_onTap(std::move(onTap))
    , m_fade(new AnimationController(kFadeMs, this))
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(s.actionHeight);
    setAccessibleName(m_title);
    m_spinner = new CircularProgressIndicator(s.spinner, 2.0, 20.0, this);
    m_spinner->hide();
    connect(m_fade, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize ConnectActionCard::sizeHint() const
{
    return { 360, ConnectHomeStyle::standard().actionHeight };
}

double ConnectActionCard::opacity() const
{
    // A fade value of 0 is full opacity and 1 is the busy one: halfway, with a busy opacity of
    // 0.6, this gives 0.8.
    return lerp(1.0, ConnectHomeStyle::standard().busyOpacity, m_fade->value());
}

void ConnectActionCard::setBusy(bool busy)
{
    // A repeated call must not start the fade again.
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (busy)
        m_fade->forward();
    else
        m_fade->reverse();
    update();
}

void ConnectActionCard::resizeEvent(QResizeEvent*)
{
    // Centred on x = 32, as the emoji is, so one replaces the other in place.
    m_spinner->setGeometry(22, (height() - 20) / 2, 20, 20);
}

void ConnectActionCard::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    // Inset by half the pen width, so the border is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(QPen(s.cardBorder, 1.5));
    p.setBrush(s.cardFill);
    p.drawRoundedRect(box, s.actionRadius, s.actionRadius);
    if (!m_busy) {
        p.setFont(s.actionTitle.withSize(26).font());
        p.setPen(s.actionTitle.color);
        p.drawText(QRectF(14, 0, 36, height()), Qt::AlignCenter, m_emoji);
    }
    const double textLeft = 64;
    // The 40 on the right keeps the text off the chevron, which starts 36 from the edge.
    const double textWidth = width() - textLeft - 40;
    p.setFont(s.actionTitle.font());
    p.setPen(s.actionTitle.color);
    p.drawText(QRectF(textLeft, height() / 2.0 - 24, textWidth, 24), Qt::AlignLeft | Qt::AlignBottom,
        p.fontMetrics().elidedText(m_title, Qt::ElideRight, int(textWidth)));
    p.setFont(s.actionSubtitle.font());
    p.setPen(s.actionSubtitle.color);
    p.drawText(QRectF(textLeft, height() / 2.0 + 2, textWidth, 20), Qt::AlignLeft | Qt::AlignTop,
        p.fontMetrics().elidedText(m_subtitle, Qt::ElideRight, int(textWidth)));
    MaterialIcons::paint(
        p, QRectF(width() - 36, (height() - 22) / 2.0, 22, 22), MaterialIcon::chevron_right, s.chevron);
}

void ConnectActionCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, so letting go outside the card cancels
    // the tap.
    if (!m_busy && m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
}
