#pragma once

#include "app/features/social/calls/outgoing_call_style.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class AnimationController;

// The first letter, in upper case, of each of the first two words of a name.
QString outgoingCallInitials(const QString& name);

// A call to a friend while it rings: the callee's avatar pulsing, their name, "Video Calling..."
// or "Audio Calling...", and End Call. The call service closes it when the call is answered,
// refused or rings out; End Call ends the call and closes this screen (only this one).
class OutgoingCallScreen : public QWidget {
    Q_OBJECT
public:
    OutgoingCallScreen(QString calleeName, std::optional<QString> calleeAvatar, bool isAudioOnly,
        std::function<void()> onEndCall, QWidget* parent = nullptr);

    QString statusText() const;
    QRect endCallRect() const;
    // The avatar's scale now, between the pulse's ends.
    double pulseScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void endCall();

    OutgoingCallStyle m_style = OutgoingCallStyle::standard();
    QString m_calleeName;
    std::optional<QString> m_calleeAvatar;
    bool m_isAudioOnly;
    std::function<void()> m_onEndCall;
    AnimationController* m_pulse;
    QImage m_picture;
};
