/*
 * Converts a coaching tip to and from JSON, putting defaults in place of malformed input.
 */
#include "app/features/call/coach/coach_tip.h"

namespace {

QString coachTipText(const Json& json, const char* key, const QString& fallback)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        return fallback;
    return found->get<QString>();
}

} // namespace

CoachTip CoachTip::fromJson(const Json& json)
{
    if (!json.is_object())
        return {};
    return { coachTipText(json, "type", QStringLiteral("tip")), coachTipText(json, "text", QString()) };
}

Json CoachTip::toJson() const
{
    return { { "type", type }, { "text", text } };
}

QString CoachTip::toString() const
{
    // Both values go in with one call, so a %1 or %2 inside the type is not replaced by the text.
    return QStringLiteral("CoachTip(%1: %2)").arg(type, text);
}
