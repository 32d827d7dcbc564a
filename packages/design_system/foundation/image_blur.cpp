/*
 * Blurs an image in place by running three box averages over it in turn, each along every row and
 * then every column. gaussian settles the pixel layout and strides, boxesForGaussian turns sigma
 * into box widths, and boxLine smooths one row or column with a running sum.
 */
#include "packages/design_system/foundation/image_blur.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Widths of three boxes whose successive averages approximate a Gaussian of sigma.
std::array<int, 3> boxesForGaussian(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // Widths stay odd so that each box has a centre pixel. For sigma 2 the ideal is 4.12, so lower
    // is 3 and upper 5; m is 1.5, which rounds to 2, giving 3, 3, 5.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::array<int, 3> sizes {};
    for (int i = 0; i < n; ++i)
        sizes[i] = i < lowerCount ? lower : upper;
    return sizes;
}

// One box average along a line of count pixels, step bytes apart, channels bytes each.
void boxLine(uchar* line, int count, int step, int channels, int radius, std::vector<int>& scratch)
{
    if (radius <= 0 || count <= 1)
        return;
    // The copy keeps the source values, since the loop below overwrites line while the window
    // still needs the old pixels.
    scratch.resize(static_cast<size_t>(count) * channels);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c)
            scratch[static_cast<size_t>(i) * channels + c] = line[i * step + c];
    }
    const int window = 2 * radius + 1;
    for (int c = 0; c < channels; ++c) {
        auto at = [&](int i) { return scratch[static_cast<size_t>(std::clamp(i, 0, count - 1)) * channels + c]; };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < count; ++i) {
            // Adding half the window rounds to nearest: a sum of 8 over a window of 3 gives 3, not
            // 2.
            line[i * step + c] = static_cast<uchar>((sum + window / 2) / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

} // namespace

void ImageBlur::gaussian(QImage& image, double sigma)
{
    if (sigma <= 0.0 || image.isNull())
        return;
    if (image.format() != QImage::Format_Alpha8 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int channels = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = image.bytesPerLine();
    // bits detaches shared pixel data, and it must come after the conversion, which may replace
    // the buffer.
    uchar* bits = image.bits();
    std::vector<int> scratch;
    for (int box : boxesForGaussian(sigma)) {
        const int radius = (box - 1) / 2;
        for (int y = 0; y < height; ++y)
            boxLine(bits + y * stride, width, channels, channels, radius, scratch);
        for (int x = 0; x < width; ++x)
            boxLine(bits + x * channels, height, static_cast<int>(stride), channels, radius, scratch);
    }
}
