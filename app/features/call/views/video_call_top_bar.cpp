/*
 * Paints the whole bar from m_inputs; apart from the tap target there are no child widgets.
 * pillLook turns the inputs into a state, colours, mark and text, pillRect measures that look, and
 * both the paint and the tap area use the result, so the pressable box follows the text as it
 * changes. The pill is settled first, and the title with its marks shares the width left of it.
 * setInputs replaces the state and repaints without making the widget or its tap target anew.
 */
#include "app/features/call/views/video_call_top_bar.h"

#include "app/config/feature_flags.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_container.h"
#include "app/features/call/views/glass_tokens.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// Both limits are in whole seconds and belong to their own state: 30 is critical, 31 to 60 is
// warning.
constexpr int kTopBarCriticalSeconds = 30;
constexpr int kTopBarWarningSeconds = 60;

} // namespace

VideoCallTopBar::VideoCallTopBar(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_tap(new CallTapTarget(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(CallViewsStyle::standard().topBarHeight);
    // Given as a function because the pill's width changes with its text and its place with the
    // bar's width.
    m_tap->area = [this] { return pillRect(); };
    // The callbacks are looked up in m_inputs at the time of the press, so those from a later
    // setInputs count without touching the tap target again.
    m_tap->onTap = [this] {
        if (m_inputs.onTimerTap)
            m_inputs.onTimerTap();
    };
    m_tap->onLongPress = [this] {
        if (m_inputs.onTimerLongPress)
            m_inputs.onTimerLongPress();
    };
}

void VideoCallTopBar::setInputs(Inputs inputs)
{
    // Replaces everything, callbacks included: a field the caller leaves out goes back to its
    // default and does not keep its old value.
    m_inputs = std::move(inputs);
    update();
}

QSize VideoCallTopBar::sizeHint() const
{
    return QSize(400, CallViewsStyle::standard().topBarHeight);
}

QColor VideoCallTopBar::qualityColor(ConnectionQuality quality)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    switch (quality) {
    case ConnectionQuality::excellent:
    case ConnectionQuality::good:
        return style.qualityGood;
    case ConnectionQuality::fair:
        return style.qualityFair;
    case ConnectionQuality::poor:
        return style.qualityPoor;
    // Leaves the switch for the colour of a lost connection below.
    case ConnectionQuality::disconnected:
        break;
    }
    return style.qualityLost;
}

VideoCallTopBar::PillLook VideoCallTopBar::pillLook(const Inputs& inputs)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const bool open = inputs.isDMCall || inputs.isUnlimited;
    // Checked before the time, so an open call neither warns nor uses formatDuration.
    if (open)
        return { PillState::open, style.openFill, CallIcon::all_inclusive, {}, QStringLiteral("Connected"), true };
    // Whole seconds, with the rest cut off: 30,999 ms counts as 30 and is critical, 31,000 ms is
    // still a warning.
    const qint64 seconds = inputs.callDurationMs / 1000;
    // Without a formatter the text is empty and the pill shrinks to its padding and mark.
    const QString text = inputs.formatDuration ? inputs.formatDuration(inputs.callDurationMs) : QString();
    if (seconds > 0 && seconds <= kTopBarCriticalSeconds)
        return { PillState::critical, style.criticalFill, CallIcon::timer_off, {}, text, false };
    if (seconds > 0 && seconds <= kTopBarWarningSeconds)
        return { PillState::warning, style.warningFill, std::nullopt, {}, text, true };
    // This is the one look with a quality dot; the connection's colour is not shown in the others.
    return { PillState::normal, GlassTokens::fillColor(), std::nullopt, qualityColor(inputs.connectionQuality), text,
        true };
}

QString VideoCallTopBar::title() const
{
    // The first source that applies wins: the group title, the partner's name as given, the first
    // participant's name, then "Unknown". A partnerName that is set but empty still counts as
    // given.
    if (isGroup())
        return QStringLiteral("Group Call");
    if (m_inputs.partnerName)
        return *m_inputs.partnerName;
    if (!m_inputs.participants.isEmpty()) {
        const QVariant name = m_inputs.participants.first().value(QStringLiteral("name"));
        if (name.isValid() && !name.isNull())
            return name.toString();
    }
    return QStringLiteral("Unknown");
}

// Reads a flag of the first participant and takes it as on when there is no participant or the
// record lacks the key, so a state not yet known shows no "off" badge.
bool VideoCallTopBar::partnerFlag(const QString& key) const
{
    if (m_inputs.participants.isEmpty())
        return true;
    const QVariant flag = m_inputs.participants.first().value(key);
    return !flag.isValid() || flag.toBool();
}

bool VideoCallTopBar::showsVerified() const
{
    return !isGroup() && FeatureFlags::isVerificationEnabled() && m_inputs.isVerified;
}

bool VideoCallTopBar::showsMicOff() const
{
    return !isGroup() && !partnerFlag(QStringLiteral("isMicOn"));
}

bool VideoCallTopBar::showsCameraOff() const
{
    return !isGroup() && !partnerFlag(QStringLiteral("isVideoOn"));
}

QRectF VideoCallTopBar::pillRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const PillLook look = pillLook();
    const QFontMetricsF metrics(style.pillText.font());
    // Has to add up the same parts that paintPill draws, an icon before a dot, or the text no
    // longer fits its box. With, say, a padding of 12, a text of 40, an icon of 16 and a gap of 4
    // the pill is 24 + 40 + 20 = 84 wide.
    double width = 2.0 * style.pillPadding + metrics.horizontalAdvance(look.text);
    if (look.icon)
        width += style.pillIconSize + style.pillGap;
    else if (look.dot.isValid())
        width += style.qualityDot + style.pillGap;
    // The pill hangs from the right edge and grows to the left. The this-> is needed because the
    // local width hides the widget's method.
    return QRectF(
        this->width() - style.topBarPadding - width, (height() - style.pillHeight) / 2.0, width, style.pillHeight);
}

void VideoCallTopBar::paintPill(QPainter& painter, const QRectF& box, const PillLook& look) const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    if (look.glass) {
        GlassContainer::paintGlass(painter, box, style.pillRadius, look.fill, {});
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.fill);
        painter.drawRoundedRect(box, style.pillRadius, style.pillRadius);
    }
    // x is the left edge of whatever comes next: the mark, if there is one, moves it on by its
    // size and the gap.
    double x = box.left() + style.pillPadding;
    if (look.icon) {
        const double icon = style.pillIconSize;
        CallIcons::paint(
            painter, QRectF(x, box.center().y() - icon / 2.0, icon, icon), *look.icon, style.pillText.color);
        x += icon + style.pillGap;
    } else if (look.dot.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.dot);
        const double dot = style.qualityDot;
        painter.drawEllipse(QRectF(x, box.center().y() - dot / 2.0, dot, dot));
        x += dot + style.pillGap;
    }
    painter.setFont(style.pillText.font());
    painter.setPen(style.pillText.color);
    // The text's box runs to the pill's edge, over the right padding, so a small rounding
    // difference in the measured width cuts nothing off.
    painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, look.text);
}

void VideoCallTopBar::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    paintPill(painter, pill, pillLook());

    // The title row takes what the pill leaves; its marks follow the (shortened) name.
    const double left = style.topBarPadding;
    const double centre = height() / 2.0;
    // The marks' width is set aside before the name is shortened, so a long name cannot push them
    // under the pill.
    double marks = 0.0;
    if (showsCount())
        marks += 40.0;
    if (showsVerified())
        marks += style.verifiedSize + 6.0;
    // Each badge sets aside 28, so a partner with both microphone and camera off takes 56 from the
    // name.
    marks += (showsMicOff() ? 28.0 : 0.0) + (showsCameraOff() ? 28.0 : 0.0);
    const QFont titleFont = style.title.font();
    const QFontMetricsF metrics(titleFont);
    // 12 stays free before the pill. With the pill at 300, a left padding of 16 and one badge, the
    // name gets 300 - 12 - 16 - 28 = 244; in a very narrow bar the result stops at 0.
    const double room = std::max(0.0, pill.left() - 12.0 - left - marks);
    const QString name = metrics.elidedText(title(), Qt::ElideRight, room);
    painter.setFont(titleFont);
    painter.setPen(style.title.color);
    const double nameWidth = metrics.horizontalAdvance(name);
    painter.drawText(QRectF(left, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    // The marks start 8 after the name as drawn, not after the room it could have had.
    double x = left + nameWidth + 8.0;

    if (showsCount()) {
        const QString count = QString::number(m_inputs.participants.size());
        const QFontMetricsF countMetrics(style.countText.font());
        const QRectF box(x, centre - 12, countMetrics.horizontalAdvance(count) + 2.0 * style.countPadding, 24);
        GlassContainer::paintGlass(painter, box, style.countRadius, GlassTokens::fillColor(), {});
        painter.setFont(style.countText.font());
        painter.setPen(style.countText.color);
        painter.drawText(box, Qt::AlignCenter, count);
        // Nothing is lost by stopping here: the seal and both badges are ruled out for a group.
        return;
    }
    if (showsVerified()) {
        const double seal = style.verifiedSize;
        CallIcons::paint(painter, QRectF(x, centre - seal / 2.0, seal, seal), CallIcon::verified, style.verified);
        x += seal + 6.0;
    }
    // Draws one badge at x and moves x on, so the order of the calls is the order on screen. When
    // just the camera is off, its badge takes the first place.
    const auto badge = [&](CallIcon icon) {
        const double size = style.statusIconSize + 2.0 * style.statusBadgePadding;
        const QRectF box(x, centre - size / 2.0, size, size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.statusBadge);
        painter.drawRoundedRect(box, style.statusBadgeRadius, style.statusBadgeRadius);
        CallIcons::paint(painter,
            box.adjusted(style.statusBadgePadding, style.statusBadgePadding, -style.statusBadgePadding,
                -style.statusBadgePadding),
            icon, style.onColour);
        x += size + 6.0;
    };
    if (showsMicOff())
        badge(CallIcon::mic_off);
    if (showsCameraOff())
        badge(CallIcon::videocam_off);
}
