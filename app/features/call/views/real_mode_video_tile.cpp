/*
 * Shows one attendee's live video or a panel telling why there is none. Each attendee update
 * enters showAttendees(), where choose() picks the attendee and its video tile and statusFor()
 * names the reason if there is no tile; the view is rebuilt only when the outcome differs from
 * what is shown. One private panel paints the icon and text, the other hosts the video surface and
 * crops it to its own shape. Without a meeting client the tile starts from an empty attendee list.
 */
#include "app/features/call/views/real_mode_video_tile.h"

#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/log_redaction.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>

namespace {

// Lists the attendee ids for the log as "[a, b]", each passed through LogRedaction first, so raw
// ids are not written out.
QString realModeKeys(const MeetingAttendeeMap& attendees)
{
    QStringList keys;
    for (const MeetingAttendee& attendee : attendees)
        keys << LogRedaction::identifier(attendee.attendeeId);
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Uses a mask because it also cuts child widgets, such as the video surface, which a rounded shape
// painted by the parent would not. A mask does not scale with the widget, so this must run again
// after each resize.
void realModeClip(QWidget* widget, double radius)
{
    if (radius <= 0 || widget->size().isEmpty()) {
        widget->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), radius, radius);
    widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// Why a tile shows no video: an icon and a line of text on the dark panel.
class RealModeStatusPanel : public QWidget {
public:
    RealModeStatusPanel(RealModeVideoTile::Status status, double radius, QWidget* parent)
        : QWidget(parent)
        , m_status(status)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const CallViewsStyle& style = CallViewsStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.tilePanel);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        const QFontMetricsF metrics(style.statusText.font());
        const double icon = style.statusIconSizeLarge;
        // Centres icon, gap and text line as one block. With a height of 200, an icon of 48, a gap
        // of 8 and a line of 16, top is (200 - 72) / 2 = 64 and the text starts at 120.
        const double top = (height() - icon - style.statusGap - metrics.height()) / 2;
        CallIcons::paint(painter, QRectF((width() - icon) / 2, top, icon, icon), iconFor(m_status), style.statusIcon);
        painter.setFont(style.statusText.font());
        painter.setPen(style.statusText.color);
        const QRectF line(0, top + icon + style.statusGap, width(), metrics.height());
        painter.drawText(line, Qt::AlignCenter,
            metrics.elidedText(RealModeVideoTile::statusText(m_status), Qt::ElideRight, width() - 8));
    }

private:
    static CallIcon iconFor(RealModeVideoTile::Status status)
    {
        switch (status) {
        case RealModeVideoTile::Status::startingCamera:
            return CallIcon::videocam_off;
        case RealModeVideoTile::Status::waitingForPartner:
            return CallIcon::person;
        case RealModeVideoTile::Status::cameraPaused:
            return CallIcon::pause_circle;
        case RealModeVideoTile::Status::reconnectingVideo:
            return CallIcon::wifi_off;
        }
        // Reached only by a value outside the enum. With no default case, compilers that check
        // enum switches can point out a status that has no icon.
        return CallIcon::person;
    }

    RealModeVideoTile::Status m_status;
    double m_radius;
};

// The live video: the surface covers the panel, centred, and the panel clips what overflows.
class RealModeVideoPanel : public QWidget {
public:
    RealModeVideoPanel(HybridVideoTileView* video, double radius, QWidget* parent)
        : QWidget(parent)
        , m_video(video)
        , m_radius(radius)
    {
        // The panel becomes the owner of the video view, which is therefore deleted with it.
        m_video->setParent(this);
        QObject::connect(m_video, &HybridVideoTileView::contentAspectChanged, this, [this] { place(); });
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        realModeClip(this, m_radius);
        place();
    }

private:
    void place()
    {
        // The client reports no frame size ahead of the frames: until the first, a portrait 3:4.
        const double aspect = m_video->contentAspect() > 0 ? m_video->contentAspect() : 0.75;
        // toAlignedRect() rounds outwards, so fractions leave no bare strip at the edge. A 100 by
        // 100 panel at 0.75 gives a top of -16.67 and a height of 133.33, which become -17 and
        // 134.
        m_video->setGeometry(RealModeVideoTile::coverRect(QSizeF(size()), aspect).toAlignedRect());
    }

    HybridVideoTileView* m_video;
    double m_radius;
};

} // namespace

RealModeVideoTile::RealModeVideoTile(bool isLocal, bool isLarge, QWidget* parent)
    : QWidget(parent)
    , m_isLocal(isLocal)
    , m_isLarge(isLarge)
    , m_meeting(PluginRegistry::instance().find<MeetingClientPlugin>())
{
    if (m_meeting)
        connect(m_meeting, &MeetingClientPlugin::attendeesChanged, this, &RealModeVideoTile::showAttendees);
    // The signal reports only later changes, so the present attendees are shown once by hand. This
    // also gives the tile a view from the start.
    showAttendees(m_meeting ? m_meeting->attendees() : MeetingAttendeeMap {});
}

RealModeVideoTile::Choice RealModeVideoTile::choose(
    const MeetingAttendeeMap& attendees, const QString& localAttendeeId, bool isLocal)
{
    Choice choice;
    if (isLocal) {
        for (const MeetingAttendee& attendee : attendees) {
            if (attendee.attendeeId == localAttendeeId) {
                choice.attendee = attendee;
                break;
            }
        }
        // An empty list is not logged, since there was nobody to find.
        if (!choice.attendee && !attendees.isEmpty())
            qDebug().noquote() << QStringLiteral("⚠️ VideoTile: Self lookup failed. localAttendeeId=%1, keys=%2")
                                      .arg(LogRedaction::identifier(localAttendeeId), realModeKeys(attendees));
    } else {
        for (const MeetingAttendee& attendee : attendees) {
            if (attendee.attendeeId == localAttendeeId)
                continue;
            // Both the flag and a tile id are needed to count as live. With A's camera off and B
            // live, B is chosen even if A comes first.
            if (attendee.isVideoOn && attendee.videoTileId) {
                choice.attendee = attendee;
                break;
            }
            // Keeps the first other attendee as a fallback while the search for live video goes
            // on.
            if (!choice.attendee)
                choice.attendee = attendee;
        }
        // A single entry that was not chosen is the local user alone, which is ordinary waiting
        // and not worth a log line.
        if (!choice.attendee && attendees.size() > 1)
            qDebug().noquote() << QStringLiteral("⚠️ VideoTile: Partner lookup failed. localAttendeeId=%1, keys=%2")
                                      .arg(LogRedaction::identifier(localAttendeeId), realModeKeys(attendees));
    }
    if (choice.attendee) {
        choice.isVideoOn = choice.attendee->isVideoOn;
        // A tile id is passed on only while the video flag is on, so an id left on a paused
        // attendee does not bring up the video view.
        if (choice.isVideoOn)
            choice.tileId = choice.attendee->videoTileId;
    }
    return choice;
}

// Meant for a choice without a tile id. That is why a partner whose video flag is on counts as
// reconnecting here: the flag is set but there is no tile to show.
RealModeVideoTile::Status RealModeVideoTile::statusFor(const Choice& choice, bool isLocal)
{
    if (isLocal)
        return Status::startingCamera;
    if (!choice.attendee)
        return Status::waitingForPartner;
    return choice.isVideoOn ? Status::reconnectingVideo : Status::cameraPaused;
}

QString RealModeVideoTile::statusText(Status status)
{
    switch (status) {
    case Status::startingCamera:
        return QStringLiteral("Starting camera...");
    case Status::waitingForPartner:
        return QStringLiteral("Waiting for partner...");
    case Status::cameraPaused:
        return QStringLiteral("Camera paused");
    case Status::reconnectingVideo:
        return QStringLiteral("Reconnecting video...");
    }
    return {};
}

QRectF RealModeVideoTile::coverRect(const QSizeF& panel, double aspect)
{
    const double w = panel.width();
    const double h = panel.height();
    // An empty panel is returned as it is, which also avoids dividing by a zero height. The aspect
    // must be above zero; the video panel sees to that with its 0.75 fallback.
    if (w <= 0 || h <= 0)
        return QRectF(QPointF(0, 0), panel);
    // A surface narrower in shape than the panel takes the full width and overflows in height, a
    // wider one the reverse. A 160 by 90 panel at 0.75 gives 160 by 213.3 with a top of -61.7; a
    // 90 by 160 panel at 1.5 gives 240 by 160 with a left of -75.
    const QSizeF surface = aspect < w / h ? QSizeF(w, w / aspect) : QSizeF(h * aspect, h);
    return QRectF(QPointF((w - surface.width()) / 2, (h - surface.height()) / 2), surface);
}

void RealModeVideoTile::showAttendees(const MeetingAttendeeMap& attendees)
{
    const Choice choice = choose(attendees, m_meeting ? m_meeting->localAttendeeId() : QString(), m_isLocal);
    const std::optional<Status> status
        = choice.tileId ? std::nullopt : std::optional<Status>(statusFor(choice, m_isLocal));
    // The status takes part too: a partner who joins with the camera off keeps tile and flag as
    // they were while nobody was there, yet is no longer awaited.
    if (m_built && choice.tileId == m_tileId && choice.isVideoOn == m_isVideoOn && status == m_status)
        return;
    m_built = true;
    m_tileId = choice.tileId;
    m_isVideoOn = choice.isVideoOn;
    m_status = status;

    const double radius = m_isLarge ? 0.0 : CallViewsStyle::standard().smallTileRadius;
    // Deleting the panel deletes the video view inside it, so m_video must be cleared as well or
    // videoView() would return a dangling pointer.
    delete m_view;
    m_video = nullptr;
    if (m_tileId) {
        m_video = new HybridVideoTileView;
        auto* panel = new RealModeVideoPanel(m_video, radius, this);
        // Names the panel after its side and tile: tile 7 gives "video_7" for the local user and
        // "partner_7" for the other.
        panel->setObjectName(
            (m_isLocal ? QStringLiteral("video_") : QStringLiteral("partner_")) + QString::number(*m_tileId));
        m_video->bindTile(*m_tileId);
        m_view = panel;
    } else {
        // The status is set exactly when there is no tile id, so it can be read here without a
        // check.
        m_view = new RealModeStatusPanel(*m_status, radius, this);
    }
    m_view->setGeometry(rect());
    // A child made after its parent is visible must be shown explicitly. Its resize event is what
    // makes the video panel set its mask and place the surface.
    m_view->show();
}

void RealModeVideoTile::resizeEvent(QResizeEvent*)
{
    // No layout manages the view, so it is kept at the tile's full size by hand.
    if (m_view)
        m_view->setGeometry(rect());
}
