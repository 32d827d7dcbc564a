#pragma once

#include "app/models/video_room.h"

#include <QWidget>

class QVBoxLayout;
class TranscriptWatch;

// The first tab of a past call's detail: it waits for the call's transcript and analysis, then
// shows the call's facts and the insight cards, or a plain summary. A new tab polls anew.
class ConversationTab : public QWidget {
    Q_OBJECT
public:
    explicit ConversationTab(VideoRoom room, QWidget* parent = nullptr);

    const VideoRoom room;

    const TranscriptWatch& transcript() const { return *m_watch; }
    TranscriptWatch* transcriptWatch() const { return m_watch; }
    // The call's length in whole seconds: its end less its start (or creation); 0 without an end.
    static qint64 wholeSeconds(const VideoRoom& room);
    // "45s", "3m 5s".
    static QString lengthText(qint64 seconds);
    // "Completed" for an ended room, else the room's own status.
    static QString statusText(const VideoRoom& room);

    // Runs the load again after an error.
    void retry();

private:
    void load();
    void render();
    QWidget* buildContent();
    QWidget* buildSessionInfo();
    QWidget* buildSummary();
    QWidget* buildError();

    TranscriptWatch* m_watch;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
