#include "app/models/memory_item.h"

#include "app/utils/iso_date_time.h"
#include "packages/core/clock/clock.h"

namespace {

QString memoryTextOr(const JsonReader& r, const char* key, const QString& fallback)
{
    return r.optString(key).value_or(fallback);
}

} // namespace

MemoryItem MemoryItem::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("MemoryItem"));
    MemoryItem item;
    item.canonicalKey = memoryTextOr(r, "canonical_key", {});
    item.summaryText = memoryTextOr(r, "summary_text", {});
    item.section = memoryTextOr(r, "section", item.section);
    item.status = memoryTextOr(r, "status", item.status);
    item.entityLabel = memoryTextOr(r, "entity_label", {});
    item.lastSeenAt = memoryTextOr(r, "last_seen_at", {});
    r.optNumber("confidence");
    r.optInteger("evidence_count");
    r.optString("first_seen_at");
    r.optInteger("canonical_version");
    return item;
}

QString MemoryItem::relativeTime() const
{
    if (lastSeenAt.isEmpty())
        return {};
    const std::optional<IsoDateTime> seen = IsoDateTime::parse(lastSeenAt);
    if (!seen)
        return {};
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    // Whole days, truncated; a time in the future is "today".
    const qint64 days = (Clock::instance().nowMs() - seen->millisecondsSinceEpoch()) / kDayMs;
    if (days < 1)
        return QStringLiteral("today");
    if (days < 7)
        return QStringLiteral("%1d ago").arg(days);
    if (days < 30)
        return QStringLiteral("%1w ago").arg(days / 7);
    if (days < 365)
        return QStringLiteral("%1mo ago").arg(days / 30);
    return QStringLiteral("%1y ago").arg(days / 365);
}
