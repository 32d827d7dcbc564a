#pragma once

#include "app/features/call/views/pip_corner.h"

#include <QPointF>
#include <QWidget>

#include <functional>

// The floating video window folded into a round glass button with a person in it, 8 pixels from
// the top, on the side of the window's corner. A click brings the window back.
class MinimizedPiP : public QWidget {
    Q_OBJECT
public:
    MinimizedPiP(PiPCorner corner, std::function<void()> onTap, QWidget* parent);

    // The button's top-left corner in a parent of width.
    static QPointF position(double parentWidth, PiPCorner corner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    PiPCorner m_corner;
};
