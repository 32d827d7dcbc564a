/*
 * Paints the top row and works out where its timer pill lies. Everything is drawn by hand from
 * m_state, with no child widgets for the text or marks. pillRect is the shared measure: painting
 * places the pill by it, the title is cut short to stay left of it, and the tap target asks it for
 * its area. A new state therefore moves the picture and the tap area together.
 */
#include "app/features/call/older_room/older_room_top_bar.h"

#include "app/features/call/older_room/older_room_style.h"
#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_tap_target.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kOlderPillHeight = 32;
constexpr double kOlderPillDot = 8;
constexpr double kOlderBadge = 20;

} // namespace

OlderRoomTopBar::OlderRoomTopBar(QWidget* parent)
    : QWidget(parent)
    , m_tap(new CallTapTarget(this))
{
    // Computed on request rather than stored, because the pill's width follows its text and the
    // extended heart.
    m_tap->area = [this] { return pillRect(); };
    m_tap->showsHand = false;
}

void OlderRoomTopBar::setState(State state)
{
    m_state = std::move(state);
    update();
}

void OlderRoomTopBar::setPillGestures(std::function<void()> onTap, std::function<void()> onLongPress)
{
    m_tap->onTap = std::move(onTap);
    m_tap->onLongPress = std::move(onLongPress);
    // Must follow both assignments, as hasPillGestures reads the handlers just stored. Passing two
    // empty functions turns the hand off again.
    m_tap->showsHand = hasPillGestures();
}

bool OlderRoomTopBar::hasPillGestures() const
{
    return m_tap->onTap || m_tap->onLongPress;
}

QString OlderRoomTopBar::pillText() const
{
    return m_state.isUnlimited ? QStringLiteral("∞") : m_state.remaining;
}

QColor OlderRoomTopBar::dotColour() const
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    // Poor and disconnected share the colour returned after the switch. While reconnecting,
    // paintEvent draws an arc instead and does not ask for this colour.
    switch (m_state.quality) {
    case ChimeService::ConnectionQuality::excellent:
        return style.excellent;
    case ChimeService::ConnectionQuality::fair:
        return style.fair;
    case ChimeService::ConnectionQuality::poor:
    case ChimeService::ConnectionQuality::disconnected:
        break;
    }
    return style.poor;
}

QRectF OlderRoomTopBar::pillRect() const
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    const QFontMetricsF metrics(style.pillText.font());
    // The pill is never narrower than "0:00" needs, so "∞" does not shrink it. For text 30 wide
    // the width is 12 + 8 + 8 + 30 + 12 = 70, or 90 with the heart and its gap. The right edge
    // stays fixed, so the pill grows to the left.
    double width = 12 + kOlderPillDot + 8
        + std::max(metrics.horizontalAdvance(pillText()), metrics.horizontalAdvance(QStringLiteral("0:00"))) + 12;
    if (m_state.wasExtended)
        width += 16 + 4;
    return QRectF(this->width() - style.edgeInset - width, (height() - kOlderPillHeight) / 2, width, kOlderPillHeight);
}

QSize OlderRoomTopBar::sizeHint() const
{
    return QSize(360, OlderRoomStyle::standard().barHeight);
}

void OlderRoomTopBar::paintEvent(QPaintEvent*)
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, style.shadeBottom);
    shade.setColorAt(1, style.shadeTop);
    painter.fillRect(rect(), shade);

    const QRectF pill = pillRect();
    // The name, elided before the marks and the pill.
    double marks = 0;
    if (m_state.isVerified)
        marks += kOlderBadge + 6;
    if (m_state.isMuted)
        marks += kOlderBadge + 6;
    if (m_state.isVideoOff)
        marks += kOlderBadge + 6;
    const QFont titleFont = style.title.font();
    const QFontMetricsF titleMetrics(titleFont);
    // In a bar 360 wide with a 70 wide pill, pill.left() is 274, so the title gets 274 - 16 - 12 =
    // 246, less 26 for each mark shown. The floor of zero covers a bar too narrow for all of this.
    const double room = std::max(0.0, pill.left() - style.edgeInset - 12 - marks);
    const QString title = titleMetrics.elidedText(m_state.title, Qt::ElideRight, room);
    painter.setFont(titleFont);
    painter.setPen(style.text);
    const QRectF titleBox(style.edgeInset, 0, titleMetrics.horizontalAdvance(title) + 1, height());
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft, title);
    double x = titleBox.right() + 6;
    const double badgeTop = (height() - kOlderBadge) / 2;
    if (m_state.isVerified) {
        CallIcons::paint(painter, QRectF(x, badgeTop, kOlderBadge, kOlderBadge), CallIcon::verified, style.verified);
        x += kOlderBadge + 6;
    }
    // Only shown marks advance x, so a missing one leaves no gap. Each is a 12 pixel icon on a 20
    // pixel disc.
    for (const auto& [shown, icon] :
        { std::pair(m_state.isMuted, CallIcon::mic_off), std::pair(m_state.isVideoOff, CallIcon::videocam_off) }) {
        if (!shown)
            continue;
        const QRectF badge(x, badgeTop, kOlderBadge, kOlderBadge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.badge);
        painter.drawEllipse(badge);
        CallIcons::paint(painter, badge.adjusted(4, 4, -4, -4), icon, style.text);
        x += kOlderBadge + 6;
    }

    // Clears the pen left by the title or the marks, which would otherwise outline the pill and
    // the dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.pill);
    painter.drawRoundedRect(pill, kOlderPillHeight / 2, kOlderPillHeight / 2);
    const QRectF dot(pill.left() + 12, pill.center().y() - kOlderPillDot / 2, kOlderPillDot, kOlderPillDot);
    if (m_state.isReconnecting) {
        painter.setPen(QPen(style.spinner, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, with negative spans running clockwise: the
        // arc goes from twelve o'clock to nine, leaving the top left quarter open.
        painter.drawArc(dot, 90 * 16, -270 * 16);
    } else {
        painter.setBrush(dotColour());
        painter.drawEllipse(dot);
    }
    painter.setFont(style.pillText.font());
    painter.setPen(m_state.isUnlimited ? style.unlimitedInk : style.pillInk);
    // The text starts 28 pixels into the pill. In the 90 wide example it ends at 58 and the heart
    // covers 62 to 78, which keeps the 4 pixel gap.
    const QRectF text(dot.right() + 8, pill.top(), pill.width() - (dot.right() + 8 - pill.left()) - 12, pill.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, pillText());
    if (m_state.wasExtended) {
        CallIcons::paint(painter, QRectF(pill.right() - 12 - 16, pill.center().y() - 8, 16, 16), CallIcon::favorite,
            style.heartMark);
    }
}
