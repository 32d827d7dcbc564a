#pragma once

#include "app/platform/meeting_client_plugin.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class HybridVideoTileView;

// The meeting client's own view of the meeting, as the older room places it: one live video,
// centred and scaled to fit on the dark backdrop. It shows the partner's video (the first remote
// attendee with a live tile, in the meeting's order) or the own camera's, and follows the
// attendee map as it changes.
class MeetingView : public QWidget {
    Q_OBJECT
public:
    enum class Shows { partner, own };

    explicit MeetingView(Shows shows = Shows::partner, QWidget* parent = nullptr);

    // The tile shown now; none while there is no live video to show.
    std::optional<int> shownTile() const;
    HybridVideoTileView* videoView() const { return m_video; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(const MeetingAttendeeMap& attendees);
    void place();

    Shows m_shows;
    QPointer<MeetingClientPlugin> m_meeting;
    HybridVideoTileView* m_video;
};
