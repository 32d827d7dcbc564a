#include "app/models/reconnection_suggestions.h"

ReconnectionSuggestions ReconnectionSuggestions::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ReconnectionSuggestions"));
    r.optStringList("threads_to_revisit");
    return ReconnectionSuggestions { r.optStringList("unexplored_topics").value_or(QStringList()),
        r.optStringList("questions_to_ask").value_or(QStringList()) };
}
