#include "app/models/support_and_feedback_response.h"

SupportAndFeedbackResponse SupportAndFeedbackResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("SupportAndFeedbackResponse"));
    SupportAndFeedbackResponse response;
    response.status = r.optString("status").value_or(QString());
    response.message = r.string("message");
    return response;
}
