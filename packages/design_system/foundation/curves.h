#pragma once

// Easing curves: cubic Béziers through (0, 0) and (1, 1), the elastic overshoot, and linear.
class Curve {
public:
    static constexpr Curve linear() { return Curve(Kind::linear, 0, 0, 0, 0); }
    static constexpr Curve cubic(double x1, double y1, double x2, double y2)
    {
        return Curve(Kind::cubic, x1, y1, x2, y2);
    }
    // Overshoots and settles like a spring let go; period in units of t.
    static constexpr Curve elasticOut(double period) { return Curve(Kind::elasticOut, period, 0, 0, 0); }

    // Maps t in [0, 1] to the eased value; 0 and 1 map to themselves.
    double transform(double t) const;

    constexpr bool operator==(const Curve&) const = default;

private:
    enum class Kind { linear, cubic, elasticOut };
    constexpr Curve(Kind kind, double a, double b, double c, double d)
        : m_kind(kind)
        , m_a(a)
        , m_b(b)
        , m_c(c)
        , m_d(d)
    {
    }

    Kind m_kind;
    double m_a;
    double m_b;
    double m_c;
    double m_d;
};

// The named curves the app's motion uses.
struct Curves {
    static constexpr Curve linear = Curve::linear();
    static constexpr Curve easeInOutSine = Curve::cubic(0.445, 0.05, 0.55, 0.95);
    static constexpr Curve easeInOutQuad = Curve::cubic(0.455, 0.03, 0.515, 0.955);
    static constexpr Curve easeInOutCubic = Curve::cubic(0.645, 0.045, 0.355, 1.0);
    static constexpr Curve easeInOutQuart = Curve::cubic(0.77, 0.0, 0.175, 1.0);
    static constexpr Curve easeInOutCirc = Curve::cubic(0.785, 0.135, 0.15, 0.86);
    static constexpr Curve easeInQuad = Curve::cubic(0.55, 0.085, 0.68, 0.53);
    static constexpr Curve easeOutQuad = Curve::cubic(0.25, 0.46, 0.45, 0.94);
    static constexpr Curve easeInSine = Curve::cubic(0.47, 0.0, 0.745, 0.715);
    static constexpr Curve easeOutSine = Curve::cubic(0.39, 0.575, 0.565, 1.0);
    static constexpr Curve easeInCubic = Curve::cubic(0.55, 0.055, 0.675, 0.19);
    static constexpr Curve easeOutCubic = Curve::cubic(0.215, 0.61, 0.355, 1.0);
    static constexpr Curve easeOutQuart = Curve::cubic(0.165, 0.84, 0.44, 1.0);
    // Overshoots past 1 before it settles.
    static constexpr Curve easeOutBack = Curve::cubic(0.175, 0.885, 0.32, 1.275);
    // The standard (legacy) easing.
    static constexpr Curve fastOutSlowIn = Curve::cubic(0.4, 0.0, 0.2, 1.0);
    static constexpr Curve easeIn = Curve::cubic(0.42, 0.0, 1.0, 1.0);
    static constexpr Curve easeOut = Curve::cubic(0.0, 0.0, 0.58, 1.0);
    static constexpr Curve easeInOut = Curve::cubic(0.42, 0.0, 0.58, 1.0);
};

// The ease-in-out quad function in closed form: 2x² below one half, 1 - (2 - 2x)² / 2 above.
double easeInOutQuadClosed(double x);

// curve run over the part [begin, end] of t: 0 before begin, 1 after end.
double intervalCurve(double begin, double end, const Curve& curve, double t);

// Linear interpolation.
constexpr double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}
