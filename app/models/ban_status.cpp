#include "app/models/ban_status.h"

#include "app/utils/iso_date_time.h"
#include "app/utils/json_or_null.h"

#include <algorithm>

BanStatus BanStatus::fromJson(const Json& json)
{
    const JsonReader reader(json, QStringLiteral("ban status"));
    BanStatus status;
    status.isBanned = reader.optBoolean("is_banned").value_or(false);
    status.banType = reader.optString("ban_type");
    status.banReason = reader.optString("ban_reason");
    status.banExpiresAt = reader.optString("ban_expires_at");
    status.banMessage = reader.optString("ban_message");
    status.canAppeal = reader.optBoolean("can_appeal").value_or(true);
    status.isDeviceBanned = reader.optBoolean("is_device_banned").value_or(false);
    return status;
}

Json BanStatus::toJson() const
{
    return {
        { "is_banned", isBanned },
        { "ban_type", orNull(banType) },
        { "ban_reason", orNull(banReason) },
        { "ban_expires_at", orNull(banExpiresAt) },
        { "ban_message", orNull(banMessage) },
        { "can_appeal", canAppeal },
        { "is_device_banned", isDeviceBanned },
    };
}

BanStatus BanStatus::deviceBanned()
{
    BanStatus status;
    status.isBanned = true;
    status.banType = QString::fromLatin1(kDeviceBan);
    status.banMessage
        = QStringLiteral("This device has been suspended due to a violation of our community guidelines.");
    status.isDeviceBanned = true;
    return status;
}

bool BanStatus::isPermanent() const
{
    return banType == QLatin1String(kPermanentBan);
}

bool BanStatus::isTemporary() const
{
    return banType == QLatin1String(kTemporaryBan);
}

std::optional<std::chrono::milliseconds> BanStatus::remainingDuration() const
{
    if (!isBanned || !isTemporary() || !banExpiresAt)
        return std::nullopt;
    const std::optional<IsoDateTime> end = IsoDateTime::parse(*banExpiresAt);
    if (!end)
        return std::nullopt;
    const qint64 left = end->millisecondsSinceEpoch() - IsoDateTime::now().millisecondsSinceEpoch();
    return std::chrono::milliseconds(std::max<qint64>(left, 0));
}

QString BanStatus::remainingTimeFormatted() const
{
    const auto remaining = remainingDuration();
    if (!remaining)
        return {};
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(*remaining).count();
    const auto amount = [](qint64 n, const char* unit) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit), n == 1 ? QString() : QStringLiteral("s"));
    };
    if (minutes >= 24 * 60)
        return amount(minutes / (24 * 60), "day");
    if (minutes >= 60)
        return amount(minutes / 60, "hour");
    if (minutes >= 1)
        return amount(minutes, "minute");
    return QStringLiteral("Less than a minute");
}

bool BanStatus::hasExpired() const
{
    const auto remaining = remainingDuration();
    return remaining && remaining->count() == 0;
}
