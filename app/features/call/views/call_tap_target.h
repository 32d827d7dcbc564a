#pragma once

#include "packages/core/clock/clock.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>

class QWidget;

// Taps and long presses on a widget, or on one area of it: a press held still for the long-press
// time is a long press (its release is then no tap); a press released earlier, inside, is a tap.
// The area shows the hand pointer unless told otherwise. The long press runs on the clock seam.
class CallTapTarget : public QObject {
    Q_OBJECT
public:
    explicit CallTapTarget(QWidget* owner);
    ~CallTapTarget() override;

    std::function<void()> onTap {};
    std::function<void()> onLongPress {};
    // A second press soon after a tap (the system's double-click time).
    std::function<void()> onDoubleTap {};
    // Whether the area shows the hand pointer.
    bool showsHand = true;
    // The area that takes the taps; the whole widget when empty.
    std::function<QRectF()> area {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inside(const QPointF& point) const;
    void cancelLongPress();

    QWidget* m_owner;
    bool m_down = false;
    bool m_longPressed = false;
    QPointF m_pressPoint;
    Clock::TimerId m_longPress = 0;
};
