#pragma once

#include "app/models/memory_item.h"

#include <QList>

// The user's long-term memories with their counts.
struct CanonicalMemoriesResponse {
    QList<MemoryItem> memories;
    // The number of memories when the reply gives no count.
    qint64 total = 0;
    qint64 active = 0;
    qint64 possible = 0;

    // Counts come from the object "counts" (absent or null: none). "sections" and "has_more" are
    // checked but not kept. Raises JsonFormatError for a value of the wrong kind.
    static CanonicalMemoriesResponse fromJson(const Json& json);

    bool isEmpty() const { return memories.isEmpty(); }

    bool operator==(const CanonicalMemoriesResponse&) const = default;
};
