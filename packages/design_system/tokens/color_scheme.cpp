/*
 * Converts colours between sRGB and CIELAB and builds a whole scheme from one seed on top of that.
 * fromSeed reads the seed's hue through toLab, then asks fromTone for each role, which goes the
 * other way through linearRgb and lowers the chroma until the screen can show the colour. The
 * forward and inverse helpers come in pairs with matching thresholds, so a constant changed in one
 * has to change in its partner too.
 */
#include "packages/design_system/tokens/color_scheme.h"

#include "packages/design_system/foundation/brand_colors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// sRGB with the D65 white point.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

double toLinear(double channel)
{
    // The straight piece near black meets the power curve at 0.04045, which maps to about
    // 0.0031308, the threshold fromLinear uses to come back.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double fromLinear(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    // For black, t is 0 and the result 16/116, which toLab's 116 * fy - 16 turns into lightness 0.
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    // The bound e belongs to t, not f, so the cube is what gets compared with it.
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

struct Lab {
    double l;
    double a;
    double b;
};

Lab toLab(const QColor& colour)
{
    const double r = toLinear(colour.redF());
    const double g = toLinear(colour.greenF());
    const double b = toLinear(colour.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhiteX);
    const double fy = labF(y / kWhiteY);
    const double fz = labF(z / kWhiteZ);
    // Each matrix row adds up to the white point, so white gives 1 for all three values and comes
    // out as lightness 100 with a and b at 0, up to rounding.
    return { 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz) };
}

// Linear sRGB of a CIELAB colour; channels may fall outside [0, 1].
std::array<double, 3> linearRgb(double l, double a, double b)
{
    const double fy = (l + 16.0) / 116.0;
    const double x = kWhiteX * labFInverse(fy + a / 500.0);
    const double y = kWhiteY * labFInverse(fy);
    const double z = kWhiteZ * labFInverse(fy - b / 200.0);
    return { 3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
        0.0556434 * x - 0.2040259 * y + 1.0572252 * z };
}

bool inGamut(const std::array<double, 3>& rgb)
{
    // The small tolerance accepts a channel that rounding has pushed just past 0 or 1; fromTone
    // clamps it afterwards.
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -1e-9 && c <= 1.0 + 1e-9; });
}

} // namespace

QColor ColorScheme::fromTone(double hue, double chroma, double tone)
{
    const double radians = hue * std::numbers::pi / 180.0;
    const auto at = [&](double c) { return linearRgb(tone, c * std::cos(radians), c * std::sin(radians)); };
    std::array<double, 3> rgb = at(chroma);
    if (!inGamut(rgb)) {
        // Halves the range of chroma with hue and tone held. lo starts at grey and moves only to
        // chromas that fit, hi stays at one that does not, and 30 halvings leave a gap of chroma /
        // 2^30. At tone 100 only white fits, so onPrimary comes out white whatever the hue.
        double lo = 0.0;
        double hi = chroma;
        for (int i = 0; i < 30; ++i) {
            const double mid = (lo + hi) / 2.0;
            (inGamut(at(mid)) ? lo : hi) = mid;
        }
        rgb = at(lo);
    }
    // The inner clamp removes what the gamut tolerance let through, the outer one any rounding of
    // the power curve, so QColor gets values from 0 to 1.
    const auto channel = [](double linear) { return std::clamp(fromLinear(std::clamp(linear, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(
        static_cast<float>(channel(rgb[0])), static_cast<float>(channel(rgb[1])), static_cast<float>(channel(rgb[2])));
}

double ColorScheme::toneOf(const QColor& colour)
{
    return toLab(colour).l;
}

double ColorScheme::hueOf(const QColor& colour)
{
    const Lab lab = toLab(colour);
    const double degrees = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    // atan2 answers from -180 to 180; -90 becomes 270.
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double ColorScheme::chromaOf(const QColor& colour)
{
    const Lab lab = toLab(colour);
    return std::hypot(lab.a, lab.b);
}

ColorScheme ColorScheme::fromSeed(const QColor& seed)
{
    // The tonal-spot scheme: a calm primary, a muted secondary, a tertiary a third of the way round
    // the colour wheel, and nearly grey neutrals, all of the seed's hue.
    const double hue = hueOf(seed);
    const auto primary = [&](double tone) { return fromTone(hue, 36.0, tone); };
    const auto secondary = [&](double tone) { return fromTone(hue, 16.0, tone); };
    // The hue moves on by 60 degrees and wraps at 360, so 330 becomes 30.
    const auto tertiary = [&](double tone) { return fromTone(std::fmod(hue + 60.0, 360.0), 24.0, tone); };
    const auto neutral = [&](double tone) { return fromTone(hue, 6.0, tone); };
    const auto neutralVariant = [&](double tone) { return fromTone(hue, 8.0, tone); };
    // Hue and chroma are fixed here, so the error roles are the same for every seed.
    const auto error = [&](double tone) { return fromTone(25.0, 84.0, tone); };

    ColorScheme scheme;
    scheme.primary = primary(40);
    scheme.onPrimary = primary(100);
    scheme.primaryContainer = primary(90);
    scheme.onPrimaryContainer = primary(10);
    scheme.secondary = secondary(40);
    scheme.onSecondary = secondary(100);
    scheme.tertiary = tertiary(40);
    scheme.error = error(40);
    scheme.onError = error(100);
    scheme.errorContainer = error(90);
    scheme.onErrorContainer = error(10);
    scheme.surface = neutral(98);
    scheme.onSurface = neutral(10);
    scheme.onSurfaceVariant = neutralVariant(30);
    scheme.surfaceContainerLowest = neutral(100);
    scheme.surfaceContainerLow = neutral(96);
    scheme.surfaceContainer = neutral(94);
    scheme.surfaceContainerHighest = neutral(90);
    scheme.outline = neutralVariant(50);
    scheme.outlineVariant = neutralVariant(80);
    scheme.inverseSurface = neutral(20);
    scheme.onInverseSurface = neutral(95);
    return scheme;
}

const ColorScheme& ColorScheme::brand()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ColorScheme scheme = fromSeed(argb(BrandColors::skyBlue));
    return scheme;
}
