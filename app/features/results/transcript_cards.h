#pragma once

#include <QString>

#include <optional>

class QWidget;
struct VideoTranscriptData;

// The cards that stand in for a call's insights while there are none: the call was too short,
// the insights are on their way, or only a summary came.
namespace TranscriptCards {

// "Conversation too brief" and why.
QWidget* tooShort();
// The spinner, the status line, the ~30 s hint while pending, and the progress when known.
QWidget* loading(const QString& status, std::optional<qint64> progressPercent);
// The results page's summary card: the error, the "being generated" line, or the summary.
QWidget* resultsSummary(const std::optional<VideoTranscriptData>& data, const std::optional<QString>& error);

} // namespace TranscriptCards
