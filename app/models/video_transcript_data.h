#pragma once

#include "app/models/enhanced_conversation_insights.h"
#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The transcript and insight state of one call: "pending" while the backend works on it,
// "completed" or "failed" at the end.
struct VideoTranscriptData {
    static constexpr auto kCompleted = "completed";
    static constexpr auto kFailed = "failed";

    QString status = QStringLiteral("pending");
    std::optional<qint64> progress;
    std::optional<QString> summary;
    std::optional<QStringList> keyTopics;
    std::optional<EnhancedConversationInsights> insights;

    bool isCompleted() const { return status == QLatin1String(kCompleted); }
    // Completed or failed: polling ends.
    bool isFinal() const { return isCompleted() || status == QLatin1String(kFailed); }

    // Also checks the kinds of the keys it does not keep (the quality scores, the sentiment, ...).
    // Raises JsonFormatError for a value of the wrong kind anywhere among them.
    static VideoTranscriptData fromJson(const Json& json);

    bool operator==(const VideoTranscriptData&) const = default;
};
