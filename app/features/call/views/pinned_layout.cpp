/*
 * Shows one participant large and the others as clickable thumbnails in a scrolling strip. The
 * constructor fixes who is focused and builds the tiles; geometry() computes the rectangles, which
 * resizeEvent() applies to the children and paintEvent() uses for the caption. A click only
 * reports a participant index through onPinParticipant: m_focused does not change here, so showing
 * another person takes a new layout.
 */
#include "app/features/call/views/pinned_layout.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_circle.h"
#include "app/features/call/views/group_thumbnail_tile.h"
#include "app/features/call/views/video_tile.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPainter>
#include <QScrollArea>

namespace {

constexpr double kPinnedCaptionHeight = 36.0;

// The focused person's name in the bottom-left corner, after the microphone-off mark.
void paintPinnedName(QPainter& painter, const QRectF& box, const QString& name, bool micOff)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const QFontMetricsF metrics(style.tileName.font());
    const double icon = 16;
    const double pad = 8;
    // A long name gets at most half the box. In a box 400 wide, a name of 300 is cut to 200, and
    // with the mark the label becomes 16 + 20 + 200 = 236 wide.
    const double textWidth = std::min(metrics.horizontalAdvance(name), box.width() / 2);
    const double width = pad * 2 + (micOff ? icon + 4 : 0) + textWidth;
    const double height = std::max(icon, metrics.height()) + pad;
    const QRectF label(box.left() + 12, box.bottom() - 12 - height, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.switchButtonFill);
    // A radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(label, height / 2, height / 2);
    double x = label.left() + pad;
    if (micOff) {
        CallIcons::paint(
            painter, QRectF(x, label.center().y() - icon / 2, icon, icon), CallIcon::mic_off, style.micOffMark);
        x += icon + 4;
    }
    painter.setFont(style.tileName.font());
    painter.setPen(style.tileName.color);
    painter.drawText(QRectF(x, label.top(), textWidth, label.height()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(name, Qt::ElideRight, textWidth));
}

} // namespace

PinnedLayout::PinnedLayout(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    const QList<QVariantMap>& people = m_inputs.config.participants;
    const int count = int(people.size());
    // Clamped before any use, so with at least one participant it is a valid index and exactly one
    // person is left out of the strip.
    m_focused = focusedIndex(m_inputs.focusedParticipantIndex, count);

    // value() yields an empty map when there are no participants, where indexing would be out of
    // range.
    auto* large = new VideoTile(people.value(m_focused), true, m_inputs.config);
    const QString name = large->record().name;
    const bool micOff = !large->record().isMicOn;
    m_focusedTile = new CallClipFrame(large,
        { .paintOver
            = [name, micOff](QPainter& painter, const QRectF& box) { paintPinnedName(painter, box, name, micOff); } },
        this);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Together with the unfilled content below, this lets the backdrop painted by this widget show
    // through between the thumbnails.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stripContent = new QWidget;
    m_scroll->setWidget(m_stripContent);
    // Has to come after setWidget(), which turns the content's autoFillBackground on.
    m_stripContent->setAutoFillBackground(false);
    // The content keeps the size resizeEvent() gives it; a resizable one would be fitted to the
    // viewport by the scroll area.
    m_scroll->setWidgetResizable(false);

    for (int index = 0; index < count; ++index) {
        if (index == m_focused)
            continue;
        // Without a lookup callback no attendee is known, and so nobody is marked as speaking.
        const std::optional<QString> attendee
            = m_inputs.attendeeIdForIndex ? m_inputs.attendeeIdForIndex(index) : std::nullopt;
        // Needs real mode and both ids present; two missing ids do not count as a match.
        const bool speaking = m_inputs.config.isRealMode && m_inputs.activeSpeakerId && attendee
            && *attendee == *m_inputs.activeSpeakerId;
        auto* thumbnail = new GroupThumbnailTile(m_inputs.config, people[index], speaking, m_stripContent);
        auto* tap = new CallTapTarget(thumbnail);
        // Captures the participant's index, not the place in the strip. With person 1 focused
        // among four, the strip holds 0, 2 and 3, and a click on its second thumbnail reports 2.
        tap->onTap = [this, index] {
            HapticFeedback::lightImpact();
            if (m_inputs.onPinParticipant)
                m_inputs.onPinParticipant(index);
        };
        // The two lists grow together, so the same position in both refers to the same person.
        m_thumbnails << thumbnail;
        m_indices << index;
    }

    if (showsSwitch(count, m_inputs.isGroupRoom))
        m_switch = GlassCircle::layoutSwitch(CallIcon::grid_view, m_inputs.onShowGrid, this);
}

int PinnedLayout::focusedIndex(int focusedParticipantIndex, int count)
{
    // Of 3 people, an index of 7 becomes 2 and -1 becomes 0. The inner max keeps the upper bound
    // from falling below 0 when count is 0, which std::clamp does not allow.
    return std::clamp(focusedParticipantIndex, 0, std::max(0, count - 1));
}

QString PinnedLayout::caption(int count)
{
    return QStringLiteral("On Call (%1)").arg(count);
}

PinnedLayout::Geometry PinnedLayout::geometry(int count, const QSizeF& area, double bottomInset)
{
    const double gap = CallViewsStyle::standard().layoutGap;
    Geometry geometry;
    // An area 800 by 1000 gives the focused tile 600, the caption 600 to 636 and the strip the
    // remaining 364. The strip's height is held at 0 when the area is too short for it.
    const double top = area.height() * 3 / 5;
    geometry.focused = QRectF(0, 0, area.width(), top);
    geometry.caption = QRectF(gap * 2, top, area.width() - gap * 4, kPinnedCaptionHeight);
    geometry.strip = QRectF(0, geometry.caption.bottom(), area.width(),
        std::max(0.0, area.height() - bottomInset - geometry.caption.bottom()));
    // Two columns share the width left by three gaps. At 800 wide with a gap of 8 a thumbnail is
    // 388 by 218.25, and the fourth one, i = 3, starts at x = 404, y = 226.25.
    const double width = (area.width() - gap * 3) / 2;
    const double height = width * 9 / 16;
    for (int i = 0; i < count - 1; ++i)
        geometry.thumbnails << QRectF(gap + (i % 2) * (width + gap), (i / 2) * (height + gap), width, height);
    return geometry;
}

void PinnedLayout::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), style.layoutBackdrop);
    // Computed from the same count and size as in resizeEvent(), so the caption lands in the band
    // left free between the two children.
    const Geometry layout = geometry(int(m_inputs.config.participants.size()), QSizeF(size()));
    painter.setFont(style.stripCaption.font());
    painter.setPen(style.stripCaption.color);
    painter.drawText(
        layout.caption, Qt::AlignLeft | Qt::AlignVCenter, caption(int(m_inputs.config.participants.size())));
}

void PinnedLayout::resizeEvent(QResizeEvent*)
{
    const Geometry layout = geometry(int(m_inputs.config.participants.size()), QSizeF(size()));
    m_focusedTile->setGeometry(layout.focused.toRect());
    m_scroll->setGeometry(layout.strip.toRect());
    double contentHeight = 0;
    for (int i = 0; i < m_thumbnails.size(); ++i) {
        // Positions are relative to the strip's content, not to this widget. geometry() returns
        // count - 1 rectangles, one for each thumbnail built, so the index stays in range.
        m_thumbnails[i]->setGeometry(layout.thumbnails[i].toRect());
        contentHeight = std::max(contentHeight, layout.thumbnails[i].bottom());
    }
    // The content is as high as its lowest thumbnail plus a gap; when that exceeds the strip's
    // height, the scroll area scrolls.
    m_stripContent->resize(width(), int(contentHeight + CallViewsStyle::standard().layoutGap));
    if (m_switch)
        m_switch->placeTopRight(CallViewsStyle::standard().layoutGap);
}
