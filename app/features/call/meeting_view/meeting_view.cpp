/*
 * Keeps one embedded video tile in step with the meeting's attendee map. Each attendee change goes
 * to follow(), which picks a tile, binds it, shows or hides the video widget, then lays it out and
 * repaints; resizes and changes of the video's aspect go straight to place(). Whether the video
 * widget is hidden is the shared state: shownTile() and paintEvent() both read it to tell if there
 * is a picture to show.
 */
#include "app/features/call/meeting_view/meeting_view.h"

#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/features/call/views/video_placeholder.h"
#include "app/platform/plugin_registry.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>

MeetingView::MeetingView(Shows shows, QWidget* parent)
    : QWidget(parent)
    , m_shows(shows)
    , m_meeting(PluginRegistry::instance().find<MeetingClientPlugin>())
    , m_video(new HybridVideoTileView(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_video->hide();
    connect(m_video, &HybridVideoTileView::contentAspectChanged, this, &MeetingView::place);
    if (m_meeting) {
        connect(m_meeting, &MeetingClientPlugin::attendeesChanged, this, &MeetingView::follow);
        follow(m_meeting->attendees());
    }
}

std::optional<int> MeetingView::shownTile() const
{
    // A hidden video keeps the tile it last bound, since follow() only hides it, so visibility
    // decides here. isVisibleTo(this) can hold even while the view itself is not on screen.
    return m_video->isVisibleTo(this) ? m_video->tileId() : std::nullopt;
}

void MeetingView::follow(const MeetingAttendeeMap& attendees)
{
    const QString local = m_meeting ? m_meeting->localAttendeeId() : QString();
    std::optional<int> tile;
    for (const MeetingAttendee& attendee : attendees) {
        const bool own = attendee.attendeeId == local;
        // True when both sides agree: the own attendee for Shows::own, anyone else for
        // Shows::partner.
        if (own == (m_shows == Shows::own) && attendee.isVideoOn && attendee.videoTileId) {
            tile = attendee.videoTileId;
            break;
        }
    }
    if (tile)
        m_video->bindTile(*tile);
    m_video->setVisible(tile.has_value());
    place();
    update();
}

void MeetingView::place()
{
    const double aspect = m_video->contentAspect();
    const QSizeF area(size());
    // Without a usable aspect or area the divisions below make no sense, so the video takes the
    // whole view.
    if (aspect <= 0 || area.isEmpty()) {
        m_video->setGeometry(rect());
        return;
    }
    // Scaled to fit: the whole picture shows, bars on the sides or above and below.
    const QSizeF fitted = aspect > area.width() / area.height() ? QSizeF(area.width(), area.width() / aspect)
                                                                : QSizeF(area.height() * aspect, area.height());
    // A 16:9 video in a 400 x 800 view is limited by its width: 400 x 225, starting at y 287.5.
    // toAlignedRect() rounds outwards, giving y 287 and height 226.
    m_video->setGeometry(
        QRectF(QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted)
            .toAlignedRect());
}

void MeetingView::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt clearing the view first, so this fill must cover all of it.
    painter.fillRect(rect(), style.layoutBackdrop);
    // The own camera off (or missing): a round avatar in its place.
    if (m_shows != Shows::own || m_video->isVisibleTo(this))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = VideoPlaceholder::discIn(QSizeF(size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.placeholderFill);
    painter.drawEllipse(circle);
    const double icon = circle.width() * 0.6;
    MaterialIcons::paint(painter, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
        MaterialIcon::person_outline, style.placeholderText.color);
}

void MeetingView::resizeEvent(QResizeEvent*)
{
    place();
}
