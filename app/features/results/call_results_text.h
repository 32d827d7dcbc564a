#pragma once

#include "app/features/results/video_session_result.h"

#include <QString>

#include <optional>

struct VideoTranscriptData;
class QTime;

// The words of the results screen and of the conversation tab, worked out from the call.
namespace CallResultsText {

// "Quick hello with Maya!", "Connection lost with Maya", "Session ended", ...
QString headline(const VideoSessionResult& result);
// "Completed", "Ended Early", "Extended", "Lost Connection", "Something Went Wrong", "Ended".
QString statusLabel(SessionEndReason reason);
// The partner's initial, upper-cased, or "?".
QString avatarInitial(const VideoSessionResult& result);
// "Add Maya as Friend", "Add them as Friend".
QString addFriendLabel(const VideoSessionResult& result);
// "9:05 PM": a 12-hour clock, hour 0 read as 12.
QString formatTime(const QTime& time);

// The loading card's line for a transcript status ("pending" before the first answer).
QString loadingLine(const QString& status);
// Whether the "Usually ready in ~30 seconds" line follows it.
bool showsReadyHint(const QString& status);

// What the companion is handed when the user wants to talk the call over: every line ends with a
// line feed.
QString talvioContext(const VideoSessionResult& result, const std::optional<VideoTranscriptData>& transcript);

} // namespace CallResultsText
