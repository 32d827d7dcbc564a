#pragma once

#include "app/models/actionable_suggestion.h"
#include "app/models/conversation_narrative.h"
#include "app/models/person_portrait.h"
#include "app/models/positive_moment.h"
#include "app/models/reconnection_suggestions.h"
#include "app/models/self_insight.h"
#include "app/utils/wire_json.h"

#include <optional>

// The insights written about one call, in six parts. A part the answer leaves out reads as an
// empty one; only the suggestion to try can be missing.
struct EnhancedConversationInsights {
    PersonPortrait whoYouMet;
    ConversationNarrative howItWent;
    PositiveMoment whatYouDidWell;
    SelfInsight selfDiscovery;
    std::optional<ActionableSuggestion> oneThingToTry;
    ReconnectionSuggestions ifYouConnectAgain;

    // Raises JsonFormatError when json or a present part is not an object, or a value has the
    // wrong kind.
    static EnhancedConversationInsights fromJson(const Json& json);

    bool operator==(const EnhancedConversationInsights&) const = default;
};
