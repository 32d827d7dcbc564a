#include "app/models/feedback_result.h"

FeedbackResult FeedbackResult::fromJson(const Json& json, const QString& sentFeedback)
{
    const JsonReader r(json, QStringLiteral("FeedbackResult"));
    FeedbackResult result;
    result.success = r.optBoolean("success").value_or(false);
    result.feedback = r.optString("feedback").value_or(sentFeedback);
    result.updateCount = r.optInteger("update_count").value_or(0);
    result.flapping = r.optBoolean("flapping").value_or(false);
    return result;
}
