#include "app/models/actionable_suggestion.h"

ActionableSuggestion ActionableSuggestion::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ActionableSuggestion"));
    return ActionableSuggestion { r.optString("suggestion").value_or(QString()),
        r.optString("why_this_might_help").value_or(QString()) };
}
