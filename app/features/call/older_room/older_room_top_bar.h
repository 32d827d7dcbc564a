#pragma once

#include "app/services/call/chime_service.h"

#include <QWidget>

#include <functional>

class CallTapTarget;

// The older room's top row: the first person's name with their verified, muted and camera-off
// marks, and at the right the white timer pill with the connection dot (a spinner while
// reconnecting), the time left or "∞", and a heart once extended.
class OlderRoomTopBar : public QWidget {
    Q_OBJECT
public:
    struct State {
        QString title {};
        bool isVerified = false;
        bool isMuted = false;
        bool isVideoOff = false;
        bool isReconnecting = false;
        ChimeService::ConnectionQuality quality = ChimeService::ConnectionQuality::excellent;
        QString remaining {};
        bool isUnlimited = false;
        bool wasExtended = false;
    };

    explicit OlderRoomTopBar(QWidget* parent = nullptr);

    void setState(State state);
    const State& state() const { return m_state; }
    // None leaves the pill without that gesture.
    void setPillGestures(std::function<void()> onTap, std::function<void()> onLongPress);
    bool hasPillGestures() const;
    QString pillText() const;
    QColor dotColour() const;
    QRectF pillRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state;
    CallTapTarget* m_tap;
};
