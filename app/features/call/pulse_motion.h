#pragma once

#include <QEasingCurve>

// A breathing motion: over one cycle (0 to 1) a value goes from low to high and back, eased in
// and out both ways.
inline double pulseBetween(double low, double high, double cycle)
{
    const double half = cycle < 0.5 ? cycle * 2.0 : (1.0 - cycle) * 2.0;
    return low + (high - low) * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half);
}
