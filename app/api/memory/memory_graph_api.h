#pragma once

#include "app/utils/wire_json.h"

#include <QCoro/QCoroTask>

// The user's memory graph, which the memories screen draws. Sent once, at most 30 s.
class MemoryGraphApi {
public:
    static constexpr qint64 kTimeoutMs = 30'000;

    // The graph's "triplets" as a JSON array; empty when the reply holds no list of them. Raises
    // AppException "Request timed out", "Authentication failed" (401), "Memory graph service
    // unavailable" (503) or "Failed to load memory graph: <status>", and the session's errors.
    static QCoro::Task<Json> getMemoryGraph();
};
