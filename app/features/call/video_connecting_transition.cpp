/*
 * Paints a waiting screen from four animations: the disc's pulse, the rings and the running bar
 * repeat, while the fade-in plays once. Their value changes ask for a repaint, and paintEvent()
 * reads the current values through small const methods, so no drawing state is kept between
 * frames. The parts are stacked from top to bottom in a column that is centred in the widget. The
 * fade is set once on the painter and carries over to all that is painted after the page colour.
 */
#include "app/features/call/video_connecting_transition.h"

#include "app/features/call/call_overlay_style.h"
#include "app/features/call/pulse_motion.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

VideoConnectingTransition::VideoConnectingTransition(bool isAudioOnly, QWidget* parent)
    : QWidget(parent)
    , m_isAudioOnly(isAudioOnly)
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    m_pulse = new AnimationController(style.pulseMs, this);
    m_rings = new AnimationController(style.ringCycleMs, this);
    m_progress = new AnimationController(style.progressCycleMs, this);
    m_fadeIn = new AnimationController(style.fadeInMs, this);
    // All four lead to the same update(), and Qt merges the pending requests, so the animations
    // share their repaints.
    for (AnimationController* controller : { m_pulse, m_rings, m_progress, m_fadeIn })
        connect(controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_pulse->repeat();
    m_rings->repeat();
    m_progress->repeat();
    // Run once, unlike the three above: repeated, it would make the whole view fade in again and
    // again.
    m_fadeIn->forward();
}

VideoConnectingTransition::~VideoConnectingTransition() = default;

QString VideoConnectingTransition::title() const
{
    return m_isAudioOnly ? QStringLiteral("Setting up audio") : QStringLiteral("Getting you connected");
}

QString VideoConnectingTransition::subtitle()
{
    return QStringLiteral("This will only take a moment");
}

// Follows the same flag as title(), so the icon and the text agree.
MaterialIcon VideoConnectingTransition::badgeIcon() const
{
    return m_isAudioOnly ? MaterialIcon::headset_mic : MaterialIcon::videocam;
}

// OutCubic rises fast and then settles: halfway through the fade the opacity is already 1 - 0.5³ =
// 0.875.
double VideoConnectingTransition::opacity() const
{
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_fadeIn->value());
}

// Smallest at the start and end of a cycle and largest at 0.5, so the repeat shows no jump. At
// 0.25 the eased value is 0.5, midway between the two sizes.
double VideoConnectingTransition::pulseScale() const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    return pulseBetween(style.pulseMin, style.pulseMax, m_pulse->value());
}

QList<double> VideoConnectingTransition::ringSizes() const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    QList<double> sizes;
    // The second ring runs half a cycle behind the first.
    for (const double offset : { 0.0, 0.5 }) {
        // fmod keeps the sign of its first argument, so 1.0 is added to stay at or above zero. At
        // 0.2 the second ring gets fmod(0.7, 1.0) = 0.7; without the addition it would get -0.3
        // and be smaller than its start size.
        const double phase = std::fmod(m_rings->value() + 1.0 - offset, 1.0);
        sizes << style.ringStartSize + (style.ringEndSize - style.ringStartSize) * phase;
    }
    return sizes;
}

void VideoConnectingTransition::paintEvent(QPaintEvent*)
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled before the opacity is set, so the page is not faded and the content appears on it.
    painter.fillRect(rect(), style.connectingPage);
    painter.setOpacity(opacity());

    // QRect's own centre is in whole pixels; through QRectF a width of 301 gives 150.5 instead of
    // 150.
    const QPointF centre = QRectF(rect()).center();
    QRadialGradient glow(centre, style.glowRadius);
    glow.setColorAt(0.0, style.glow);
    glow.setColorAt(1.0, Qt::transparent);
    // Past its radius the gradient goes on with its last colour, which is transparent, so filling
    // the whole widget leaves no visible edge.
    painter.fillRect(rect(), glow);

    const double textWidth = std::max(0.0, width() - 2.0 * 32);
    TextPainter title(this->title(), style.connectingTitle, 2, Qt::AlignHCenter);
    title.layout(textWidth);
    TextPainter subtitle(VideoConnectingTransition::subtitle(), style.connectingSubtitle, 2, Qt::AlignHCenter);
    subtitle.layout(textWidth);
    // Both texts must be laid out before this sum, because their heights depend on how they wrap
    // at textWidth.
    const double columnHeight = style.emblemSize + style.emblemToTitle + title.size().height() + style.titleToSubtitle
        + subtitle.size().height() + style.subtitleToProgress + style.progressHeight;
    double y = (height() - columnHeight) / 2.0;

    // The emblem is placed by its centre, the other parts by their top edge.
    paintEmblem(painter, QPointF(centre.x(), y + style.emblemSize / 2.0));
    y += style.emblemSize + style.emblemToTitle;
    title.paint(painter, QPointF((width() - textWidth) / 2.0, y));
    y += title.size().height() + style.titleToSubtitle;
    subtitle.paint(painter, QPointF((width() - textWidth) / 2.0, y));
    y += subtitle.size().height() + style.subtitleToProgress;
    paintProgress(painter, QRectF((width() - style.progressWidth) / 2.0, y, style.progressWidth, style.progressHeight));
}

// Painted from back to front: rings, glowing disc, badge, icon. A change of order would hide the
// smaller parts.
void VideoConnectingTransition::paintEmblem(QPainter& painter, const QPointF& centre) const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    const double baseOpacity = painter.opacity();

    // The rings fade out as they grow.
    for (const double size : ringSizes()) {
        // Turns a ring's size back into its progress. From 100 to 200, a size of 150 gives 0.5 and
        // half of ringOpacity. The start and end sizes must differ, or this divides by zero.
        const double grown = (size - style.ringStartSize) / double(style.ringEndSize - style.ringStartSize);
        QColor ring = style.accent;
        ring.setAlphaF(style.ringOpacity * (1.0 - grown));
        painter.setPen(QPen(ring, style.ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, size / 2.0, size / 2.0);
    }

    const double disc = style.discSize * pulseScale() / 2.0;
    QRadialGradient discGlow(centre, disc);
    QColor inner = style.accent;
    inner.setAlphaF(0.45);
    QColor outer = style.accent;
    outer.setAlphaF(0.0);
    discGlow.setColorAt(0.0, inner);
    // The colour stays even up to 70% of the radius and then fades to nothing, so the disc has no
    // hard rim.
    discGlow.setColorAt(0.7, inner);
    discGlow.setColorAt(1.0, outer);
    // The rings left their pen set; without this the disc and the badge would get an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(discGlow);
    painter.drawEllipse(centre, disc, disc);

    const double badge = style.badgeSize / 2.0;
    painter.setBrush(style.accent);
    painter.drawEllipse(centre, badge, badge);
    const double icon = style.badgeIconSize;
    MaterialIcons::paint(
        painter, QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon), badgeIcon(), style.badgeIcon);
    // The texts and the bar follow with the same painter and need the fade-in's opacity.
    painter.setOpacity(baseOpacity);
}

void VideoConnectingTransition::paintProgress(QPainter& painter, const QRectF& track) const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    const double radius = track.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.progressTrack);
    painter.drawRoundedRect(track, radius, radius);
    // A running bar: a segment that sweeps across the track without a value.
    const double segment = track.width() * 0.4;
    // Runs from fully left of the track to fully right of it, so the restart is out of sight. For
    // a track 200 wide at 0 the segment is 80 and starts at -80, at 60 halfway, and at 200 at the
    // end.
    const double start = track.left() - segment + (track.width() + segment) * m_progress->value();
    // Cuts off what lies outside the track: a start of -52 shows just the part from 0 to 28.
    const QRectF bar = QRectF(start, track.top(), segment, track.height()).intersected(track);
    if (bar.width() > 0) {
        painter.setBrush(style.accent);
        painter.drawRoundedRect(bar, radius, radius);
    }
}
