#include "app/models/conversation_narrative.h"

ConversationNarrative ConversationNarrative::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ConversationNarrative"));
    r.optStringList("turning_points");
    ConversationNarrative narrative;
    narrative.story = r.optString("story").value_or(QString());
    narrative.connectionLevel = r.optString("connection_level").value_or(narrative.connectionLevel);
    narrative.honestAssessment = r.optString("honest_assessment").value_or(QString());
    return narrative;
}
