#pragma once

class QUrl;
class QWidget;

// A development build's way to the in-call coach while the rooms that host it are not built:
// talvio://app.talvio.app/dev/coach opens a bare call page with the coach's switch and card,
// driving the app's coach as a room would (?room=ID names the call, a new id unless given).
// Without a voice-activity frame source the coach hears nothing; TALVIO_DEV_LIVE_TRANSCRIPTION=1
// gives development builds the microphone.
class CoachByHand {
public:
    static constexpr auto kPath = "/dev/coach";

    // The page, or nullptr outside a development build.
    static QWidget* open(const QUrl& route);
};
