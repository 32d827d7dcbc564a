#pragma once

#include "app/models/canonical_memories_response.h"
#include "app/models/feedback_result.h"

#include <QCoro/QCoroTask>

// The user's long-term memories: extraction, the list and the user's verdict on one. Requests
// speak for the Cognito session (MemoryAuth) and are sent once, each with its own time limit.
class CanonicalMemoriesApi {
public:
    static constexpr qint64 kExtractionTimeoutMs = 30'000;
    static constexpr qint64 kMemoriesTimeoutMs = 15'000;
    static constexpr qint64 kFeedbackTimeoutMs = 10'000;

    // Asks the backend to extract memories from the recent chats. Never raises; failures are
    // logged.
    static QCoro::Task<> triggerExtraction();
    // Up to 50 memories, the possible ones included. Raises on any failure (a TimeoutException
    // past the limit, AppException "Failed to get memories: <status>" for a refused request).
    static QCoro::Task<CanonicalMemoriesResponse> getMemories();
    // feedback is "keep", "reject" or "hide". Raises on any failure.
    static QCoro::Task<FeedbackResult> sendFeedback(QString canonicalKey, QString feedback);
};
