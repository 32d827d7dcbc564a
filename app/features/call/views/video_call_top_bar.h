#pragma once

#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/call_icons.h"

#include <QColor>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class CallTapTarget;

// The bar across the top of a call: the partner's name (or "Group Call" with a count) with the
// verified seal and the partner's mic-off and camera-off badges, and on the right the timer pill,
// which warns in amber from 60 s left and in red from 30 s. A call between friends or an
// unlimited call shows "Connected" instead.
class VideoCallTopBar : public QWidget {
    Q_OBJECT
public:
    using ConnectionQuality = VideoRoomController::ConnectionQuality;

    struct Inputs {
        std::optional<QString> partnerName {};
        bool isVerified = false;
        bool isDMCall = false;
        // The time left.
        qint64 callDurationMs = 0;
        bool isUnlimited = false;
        ConnectionQuality connectionQuality = ConnectionQuality::good;
        // Records with "name", "isMicOn" and "isVideoOn".
        QList<QVariantMap> participants {};
        std::function<void()> onTimerTap {};
        std::function<void()> onTimerLongPress {};
        std::function<QString(qint64 ms)> formatDuration {};
    };

    enum class PillState { open, critical, warning, normal };
    struct PillLook {
        PillState state;
        QColor fill {};
        // The leading mark: an icon, or the quality dot when dot is valid.
        std::optional<CallIcon> icon {};
        QColor dot {};
        QString text {};
        // Glass (with its border) in every state but critical.
        bool glass;
    };

    explicit VideoCallTopBar(Inputs inputs, QWidget* parent = nullptr);

    // The room's new state, drawn in place: a press on the pill survives the clock's ticks.
    void setInputs(Inputs inputs);

    static PillLook pillLook(const Inputs& inputs);
    static QColor qualityColor(ConnectionQuality quality);
    PillLook pillLook() const { return pillLook(m_inputs); }

    bool isGroup() const { return m_inputs.participants.size() > 2; }
    QString title() const;
    bool showsCount() const { return isGroup(); }
    bool showsVerified() const;
    bool showsMicOff() const;
    bool showsCameraOff() const;
    QRectF pillRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool partnerFlag(const QString& key) const;
    void paintPill(QPainter& painter, const QRectF& box, const PillLook& look) const;

    Inputs m_inputs;
    CallTapTarget* m_tap;
};
