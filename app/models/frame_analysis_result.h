#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The moderation verdict on one video frame, with the fields the video room acts on.
struct FrameAnalysisResult {
    qint64 strikeCount = 0;
    qint64 maxStrikes = 3;
    // Seconds until the next frame; 0 or less stops the frames.
    qint64 cadenceSeconds = 15;
    // A warning to show.
    std::optional<QString> message;
    // The user has been removed.
    bool banApplied = false;
    // Made up in place of an answer (none came, or it came too late): it says nothing of the user.
    bool isFallback = false;

    // Raises JsonFormatError for a value of the wrong kind in any of the verdict's keys, kept or
    // not.
    static FrameAnalysisResult fromJson(const Json& json);
    // The verdict to go on with when none could be had: no strikes of 3, a frame every 15 s.
    static FrameAnalysisResult safeDefault() { return {}; }

    bool operator==(const FrameAnalysisResult&) const = default;
};
