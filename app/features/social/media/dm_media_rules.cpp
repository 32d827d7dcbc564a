/*
 * Stateless arithmetic and naming rules for voice notes and pictures. Recorder readings become
 * levels from 0 to 1, a recording's levels are reduced to a fixed count of bars, and those are
 * thinned to a bubble's width and turned into heights. Odd input gets a usable fallback or is
 * clamped instead of raising an error.
 */
#include "app/features/social/media/dm_media_rules.h"

#include <algorithm>
#include <cmath>

namespace DmMediaRules {

double levelFromDbfs(double dbfs)
{
    // NaN is caught first because std::clamp would pass it through: its comparisons with NaN are
    // all false.
    if (std::isnan(dbfs))
        return 0;
    // -30 dBFS gives 0.5, and a reading above 0 stays at 1.
    return std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0);
}

QList<double> downsampleWaveform(const QList<double>& samples)
{
    const qsizetype n = samples.size();
    QList<double> bars;
    bars.reserve(kWaveformBars);
    // A short recording keeps its samples as they are: 10 samples give 10 bars and then 20 at
    // kMissingBar.
    if (n <= kWaveformBars) {
        bars = samples;
        while (bars.size() < kWaveformBars)
            bars.append(kMissingBar);
        return bars;
    }
    // The fractional width spreads the remainder over the bars. With 45 samples it is 1.5, so bar
    // 0 covers sample 0 and bar 1 covers samples 1 and 2.
    const double bucket = double(n) / kWaveformBars;
    for (int i = 0; i < kWaveformBars; ++i) {
        const qsizetype start = qsizetype(std::floor(i * bucket));
        const qsizetype end = std::min<qsizetype>(qsizetype(std::floor((i + 1) * bucket)), n);
        if (start >= end) {
            bars.append(kMissingBar);
            continue;
        }
        double sum = 0;
        for (qsizetype k = start; k < end; ++k)
            sum += samples[k];
        bars.append(std::clamp(sum / double(end - start), 0.05, 1.0));
    }
    return bars;
}

double meterBarHeight(double level, int index)
{
    const double base = std::clamp(level * 20.0, kMeterMin, kMeterMax);
    // Indexes 0 to 5 get 0.8, 1.0, 0.6, 0.8, 0.6, 1.0, which makes neighbours uneven at one level.
    // The second clamp is needed because 3 * 0.6 would fall below kMeterMin.
    const double factor = index % 3 == 0 ? 0.8 : (index % 2 == 1 ? 1.0 : 0.6);
    return std::clamp(base * factor, kMeterMin, kMeterMax);
}

QString formatDuration(int seconds)
{
    seconds = std::max(0, seconds);
    // Minutes do not roll over into hours: 75 gives 1:15 and 3600 gives 60:00.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatDurationMs(qint64 ms)
{
    // Part seconds are cut, not rounded: 1999 ms reads 0:01.
    return formatDuration(int(std::max<qint64>(0, ms) / 1000));
}

QList<double> pickBars(const QList<double>& values, int width)
{
    const QList<double> source = values.isEmpty() ? QList<double>(kWaveformBars, kMissingBar) : values;
    const qsizetype n = source.size();
    // One bar remains even at width 0. A width of 40 allows 10 bars, so from 30 values the loop
    // below picks indexes 0, 3, 6 and so on.
    const qsizetype bars = std::clamp<qsizetype>(std::max(0, width) / 4, 1, n);
    if (bars >= n)
        return source;
    QList<double> picked;
    picked.reserve(bars);
    for (qsizetype i = 0; i < bars; ++i)
        picked.append(source[std::clamp<qsizetype>(n * i / bars, 0, n - 1)]);
    return picked;
}

double bubbleBarHeight(double value)
{
    return std::clamp(value * 24.0, 3.0, 24.0);
}

bool transcriptFolds(const QString& transcript)
{
    return transcript.size() > kTranscriptFold;
}

QString imageContentType(const QString& path)
{
    // Only the suffix counts, in either case; the file is not opened. A name with none of these
    // suffixes is taken as JPEG.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".gif")))
        return QStringLiteral("image/gif");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QSize imageBubbleSize(std::optional<int> width, std::optional<int> height)
{
    double aspect = 1;
    if (width && height && *width >= 1 && *height >= 1)
        aspect = double(*width) / double(*height);
    // A 480 by 240 picture gets height 120. One of 100 by 1000 would need 2400 and is held at 360,
    // so the box no longer has the picture's proportions.
    const double h = std::clamp(kImageWidth / aspect, 80.0, 360.0);
    return { kImageWidth, int(std::lround(h)) };
}

} // namespace DmMediaRules
