/*
 * Turns linear progress into eased progress; transform pins the ends, and intervalCurve rescales
 * part of the range before calling it.
 */
#include "packages/design_system/foundation/curves.h"

#include <cmath>
#include <numbers>

namespace {

// One coordinate of a cubic Bézier with end points 0 and 1; transform calls it for x and then for
// y.
double bezier(double p1, double p2, double t)
{
    const double u = 1.0 - t;
    return 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t;
}

} // namespace

double Curve::transform(double t) const
{
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    switch (m_kind) {
    case Kind::linear:
        return t;
    case Kind::cubic: {
        // x(s) rises monotonically on [0, 1]: bisect for the s whose x is t.
        double lo = 0.0;
        double hi = 1.0;
        double s = t;
        for (int i = 0; i < 40; ++i) {
            s = (lo + hi) / 2.0;
            const double x = bezier(m_a, m_c, s);
            if (std::abs(x - t) < 1e-7)
                break;
            (x < t ? lo : hi) = s;
        }
        return bezier(m_b, m_d, s);
    }
    case Kind::elasticOut: {
        const double period = m_a;
        const double shift = period / 4.0;
        // The quarter-period shift makes the sine -1 at t = 0, so the curve starts from 0; with
        // period 0.4, t = 0.2 gives 1.25.
        return std::pow(2.0, -10.0 * t) * std::sin((t - shift) * 2.0 * std::numbers::pi / period) + 1.0;
    }
    }
    return t;
}

double easeInOutQuadClosed(double x)
{
    if (x < 0.5)
        return 2.0 * x * x;
    const double y = 2.0 - 2.0 * x;
    return 1.0 - y * y / 2.0;
}

double intervalCurve(double begin, double end, const Curve& curve, double t)
{
    // When begin equals end, one of these two tests returns before the division.
    if (t <= begin)
        return 0.0;
    if (t >= end)
        return 1.0;
    return curve.transform((t - begin) / (end - begin));
}
