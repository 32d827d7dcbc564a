#pragma once

#include "app/features/call/views/call_icons.h"

#include <QObject>

#include <optional>

class AnimationController;
class QPainter;
class QRectF;
class QWidget;

// A button's icon giving way to another: the old one fades and shrinks to nothing while the new
// one fades in and grows, both about the icon's centre, on the clock seam.
class CallIconSwitch : public QObject {
    Q_OBJECT
public:
    // Repaints owner at every step.
    explicit CallIconSwitch(QWidget* owner);

    // The icon shown until now was from.
    void start(CallIcon from);
    // A rebuilt button goes on with the switch of the one it replaces, or starts one from that
    // button's icon when its own differs.
    void continueFrom(const CallIconSwitch& other, CallIcon otherIcon, CallIcon icon);

    // The icon going, while the switch runs.
    std::optional<CallIcon> leaving() const;
    // How far the switch has come, 0 to 1 (1 at rest).
    double value() const;

    // Paints icon in box, with the one leaving while the switch runs.
    void paint(QPainter& painter, const QRectF& box, CallIcon icon, const QColor& colour) const;

private:
    AnimationController* m_run;
    std::optional<CallIcon> m_from;
};
