#include "app/models/enhanced_conversation_insights.h"

namespace {

// The part under key, read from an empty object when absent or null.
template <class Part> Part partOf(const JsonReader& r, const char* key)
{
    const Json* part = r.optObject(key);
    return Part::fromJson(part ? *part : Json::object());
}

} // namespace

EnhancedConversationInsights EnhancedConversationInsights::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("EnhancedConversationInsights"));
    EnhancedConversationInsights insights;
    insights.whoYouMet = partOf<PersonPortrait>(r, "who_you_met");
    insights.howItWent = partOf<ConversationNarrative>(r, "how_it_went");
    insights.whatYouDidWell = partOf<PositiveMoment>(r, "what_you_did_well");
    insights.selfDiscovery = partOf<SelfInsight>(r, "self_discovery");
    if (const Json* suggestion = r.optObject("one_thing_to_try"))
        insights.oneThingToTry = ActionableSuggestion::fromJson(*suggestion);
    insights.ifYouConnectAgain = partOf<ReconnectionSuggestions>(r, "if_you_connect_again");
    return insights;
}
