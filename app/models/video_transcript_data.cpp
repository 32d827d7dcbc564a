#include "app/models/video_transcript_data.h"

VideoTranscriptData VideoTranscriptData::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("VideoTranscriptData"));
    VideoTranscriptData data;
    data.status = r.optString("status").value_or(data.status);
    data.progress = r.optInteger("progress_percent");
    r.optInteger("estimated_remaining_seconds");
    r.optString("error");
    r.optArray("your_observations");

    if (const Json* transcript = r.optObject("transcript")) {
        const JsonReader t(*transcript, QStringLiteral("transcript"));
        data.summary = t.optString("summary");
        data.keyTopics = t.optStringList("key_topics");
        t.optString("text");
        t.optArray("action_items");
        t.optInteger("duration_seconds");
        if (const Json* sentiment = t.optObject("sentiment")) {
            const JsonReader s(*sentiment, QStringLiteral("sentiment"));
            s.optReal("score");
            s.optString("overall");
        }
    }
    if (const Json* quality = r.optObject("conversation_quality")) {
        const JsonReader q(*quality, QStringLiteral("conversation_quality"));
        for (const char* score : { "overall_score", "depth", "engagement", "emotional_depth" })
            q.optReal(score);
        q.optString("tier");
        q.optString("reasoning");
    }
    if (const Json* insights = r.optObject("insights"))
        data.insights = EnhancedConversationInsights::fromJson(*insights);
    return data;
}
