/*
 * Paints a two-line notice card and drives its entrance from a single animation. The first show
 * starts the animation, each of its steps asks for a repaint, and paintEvent() derives both fade
 * and slide from the eased value. cardRect() gives the card's resting place for painting and for
 * telling presses on the card from those outside it. The widget is taller than the card, and a
 * press in the remaining space closes the notice through the navigator.
 */
#include "app/features/connect/requeue_notice.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Two arrows passing each other, left over right, on a 24-unit grid.
QPainterPath requeueSwapArrows()
{
    // The upper arrow runs right along y = 9 and the lower one left along y = 15; each head is a
    // separate stroke through the arrow's tip.
    QPainterPath path;
    path.moveTo(4, 9);
    path.lineTo(20, 9);
    path.moveTo(16, 5);
    path.lineTo(20, 9);
    path.lineTo(16, 13);
    path.moveTo(20, 15);
    path.lineTo(4, 15);
    path.moveTo(8, 11);
    path.lineTo(4, 15);
    path.lineTo(8, 19);
    return path;
}

} // namespace

RequeueNotice::RequeueNotice(QWidget* parent)
    : QWidget(parent)
    , m_style(MatchmakingWaitingStyle::current())
    , m_entrance(new AnimationController(m_style.noticeEnterMs, this))
{
    setObjectName(QStringLiteral("requeueNotice"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("%1 %2").arg(QLatin1String(kFirstLine), QLatin1String(kSecondLine)));
    // The signal carries a value, so the overload of update() without arguments has to be named.
    connect(m_entrance, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

RequeueNotice::~RequeueNotice() = default;

double RequeueNotice::entrance() const
{
    return Curves::easeOutCubic.transform(m_entrance->value());
}

int RequeueNotice::cardHeight() const
{
    return m_style.noticePadding.top() + m_style.noticeIconSize + m_style.noticeGap
        + int(std::ceil(2 * m_style.noticeText.lineHeight())) + m_style.noticePadding.bottom();
}

// The card at the top of the notice, which is taller by twice the lift so that the popup's
// centring puts the card that far above the screen's centre.
QRect RequeueNotice::cardRect() const
{
    return QRect((width() - m_style.noticeWidth) / 2, 0, m_style.noticeWidth, cardHeight());
}

QSize RequeueNotice::sizeHint() const
{
    // With a card 200 high and a lift of 30 the widget is 260 high: its centre lies at 130 and the
    // card's at 100, which is 30 higher.
    return QSize(m_style.noticeWidth, cardHeight() + 2 * m_style.noticeLift);
}

void RequeueNotice::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only an animation that has not begun is started, so showing the notice again does not replay
    // the entrance.
    if (m_entrance->status() == AnimationController::Status::dismissed)
        m_entrance->forward();
}

void RequeueNotice::paintEvent(QPaintEvent*)
{
    const double t = entrance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(t, 0.0, 1.0));
    const QRect card = cardRect();
    // The offset shrinks to nothing as t reaches 1: with a slide of 0.2, a card 200 high and t =
    // 0.5, the card stands 20 pixels above its place.
    painter.translate(0, -(1.0 - t) * m_style.noticeSlide * card.height());

    QPainterPath shape;
    // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp and
    // inside the card.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), m_style.noticeRadius, m_style.noticeRadius);
    painter.fillPath(shape, m_style.noticeCard);
    painter.setPen(QPen(m_style.noticeBorder, 1));
    painter.drawPath(shape);

    const QRect inner = card.marginsRemoved(m_style.noticePadding);
    const QRectF icon(
        inner.center().x() - m_style.noticeIconSize / 2.0, inner.top(), m_style.noticeIconSize, m_style.noticeIconSize);
    // The grid's scale must not reach the text below, hence the save and restore; the pen width of
    // 2 is in grid units and scales with the icon.
    painter.save();
    painter.translate(icon.topLeft());
    painter.scale(icon.width() / 24.0, icon.height() / 24.0);
    painter.setPen(QPen(m_style.noticeIcon, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(requeueSwapArrows());
    painter.restore();

    painter.setFont(m_style.noticeText.font());
    painter.setPen(m_style.noticeText.color);
    const int lineHeight = int(std::ceil(m_style.noticeText.lineHeight()));
    QRect line(inner.left(), int(icon.bottom()) + m_style.noticeGap, inner.width(), lineHeight);
    for (const char* text : { kFirstLine, kSecondLine }) {
        painter.drawText(line, Qt::AlignCenter, QString::fromUtf8(text));
        line.translate(0, lineHeight);
    }
}

void RequeueNotice::mousePressEvent(QMouseEvent* event)
{
    // Accepted in every case, so the press does not travel on to a parent widget.
    event->accept();
    if (cardRect().contains(event->position().toPoint()))
        return;
    // Below the card lies the barrier as the user sees it.
    if (Navigator* navigator = Navigator::of(this);
        navigator && navigator->topRoute() && navigator->topRoute()->widget() == this)
        navigator->pop();
}
