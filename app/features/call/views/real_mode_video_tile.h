#pragma once

#include "app/platform/meeting_client_plugin.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class HybridVideoTileView;

// A participant's live video in a real meeting: the local user's own tile, or the partner's. It
// follows the meeting client's attendees, picks its attendee and shows either the live video or a
// panel that says why there is none. The video view is kept while its tile and video flag stay
// the same, so attendee updates do not restart the video.
class RealModeVideoTile : public QWidget {
    Q_OBJECT
public:
    enum class Status { startingCamera, waitingForPartner, cameraPaused, reconnectingVideo };

    // The attendee a tile shows, and what it shows of it.
    struct Choice {
        std::optional<MeetingAttendee> attendee {};
        std::optional<int> tileId {};
        bool isVideoOn = false;
    };

    RealModeVideoTile(bool isLocal, bool isLarge, QWidget* parent = nullptr);

    // Picks the local attendee, or for the partner's tile the first other attendee with live
    // video, else the first other attendee. Logs a lookup that found nobody.
    static Choice choose(const MeetingAttendeeMap& attendees, const QString& localAttendeeId, bool isLocal);
    // The status a tile without video shows.
    static Status statusFor(const Choice& choice, bool isLocal);
    static QString statusText(Status status);
    // Where a video of width / height aspect goes to cover a panel (centred, overflowing).
    static QRectF coverRect(const QSizeF& panel, double aspect);

    QWidget* view() const { return m_view; }
    // The status shown; none while the video is shown.
    std::optional<Status> status() const { return m_status; }
    HybridVideoTileView* videoView() const { return m_video; }

    void showAttendees(const MeetingAttendeeMap& attendees);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_isLocal;
    bool m_isLarge;
    QPointer<MeetingClientPlugin> m_meeting;
    QWidget* m_view = nullptr;
    HybridVideoTileView* m_video = nullptr;
    bool m_built = false;
    std::optional<int> m_tileId;
    bool m_isVideoOn = false;
    std::optional<Status> m_status;
};
