#pragma once

#include "app/api/api_base_service.h"

// What a share-code lookup found: the party, or whether the lookup could not be answered at all.
struct ShareCodeLookup {
    std::optional<Json> party;
    // No answer (no network, a failed request) or a server error: the code may still be good.
    bool unanswered = false;
};

// Looks a party up by its share code, with no session token (a link may be opened signed out).
class PublicPartyService : public ApiBaseService {
public:
    // "party_id", "intent", ... of the party; an empty object for a blank answer. None when no
    // party has the code (404), for any other status and for any failure; offline after the
    // toast "No Internet Connection".
    static QCoro::Task<std::optional<Json>> getPartyByShareCode(QString shareCode);
    // The same lookup, telling a code that no party has from a lookup that got no usable answer.
    static QCoro::Task<ShareCodeLookup> lookUpShareCode(QString shareCode);
};
