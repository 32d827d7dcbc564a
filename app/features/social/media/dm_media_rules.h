#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The numbers behind voice notes and pictures in a conversation: the 30-bar waveform of a
// recording, the live meter, the times shown, the bars a bubble picks, and a picture's upload
// type and bubble size.
namespace DmMediaRules {

inline constexpr int kWaveformBars = 30;
inline constexpr double kMissingBar = 0.15;
inline constexpr int kMeterBars = 15;
inline constexpr double kMeterMin = 3;
inline constexpr double kMeterMax = 20;
inline constexpr int kTranscriptFold = 80;
inline constexpr int kImageWidth = 240;

// A recorder reading in dBFS as a level in 0..1 (-60 dBFS and below are silence).
double levelFromDbfs(double dbfs);
// Exactly 30 bars from the levels of a recording: the samples padded with low bars, or the means
// of 30 buckets when there are more.
QList<double> downsampleWaveform(const QList<double>& samples);
// The height of meter bar index at the current level.
double meterBarHeight(double level, int index);
// "m:ss".
QString formatDuration(int seconds);
QString formatDurationMs(qint64 ms);
// The values a waveform this wide shows: one bar per 4 pixels, picked (never averaged) from the
// values when there are fewer bars than values; 30 low bars when there are no values.
QList<double> pickBars(const QList<double>& values, int width);
// A bar's height in the bubble.
double bubbleBarHeight(double value);
// "Show More" / "Show Less" stand under a transcript only past this length.
bool transcriptFolds(const QString& transcript);

// The upload type of a picture file, from its name.
QString imageContentType(const QString& path);
// The bubble's size for a picture of this many pixels (none or under 1 when unknown).
QSize imageBubbleSize(std::optional<int> width, std::optional<int> height);

} // namespace DmMediaRules
