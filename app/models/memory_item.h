#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// One long-term memory the backend keeps about the user.
struct MemoryItem {
    QString canonicalKey;
    QString summaryText;
    QString section = QStringLiteral("about_you");
    QString status = QStringLiteral("active");
    QString entityLabel;
    // ISO-8601; empty when the backend gave none.
    QString lastSeenAt;

    // Absent and null keys take the defaults. "confidence", "evidence_count", "first_seen_at" and
    // "canonical_version" are checked but not kept. Raises JsonFormatError for a value of the
    // wrong kind.
    static MemoryItem fromJson(const Json& json);

    // How long ago the memory was last seen, on the app's clock: "today", "1d ago", "3d ago",
    // "2w ago", "4mo ago", "1y ago"; empty when lastSeenAt is empty or no date.
    QString relativeTime() const;

    bool operator==(const MemoryItem&) const = default;
};
