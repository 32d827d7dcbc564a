#include "app/utils/timezone_helper.h"

#include "app/platform/plugin_registry.h"
#include "app/platform/time_zone_plugin.h"
#include "packages/core/clock/clock.h"

namespace {

constexpr qint64 kCacheLifetimeMs = 60 * 60 * 1000;

struct Cache {
    QString timezone;
    QDateTime fetchedAt;
};

Cache& cache()
{
    static Cache c;
    return c;
}

QString askPlugin()
{
    const QString name
        = PluginRegistry::instance().require<TimeZonePlugin>(QStringLiteral("getLocalTimezone")).localTimezone();
    if (name.isEmpty())
        throw PlatformException(QStringLiteral("unavailable"), QStringLiteral("no time zone name"));
    return name;
}

} // namespace

void TimezoneHelper::initialize()
{
    getDeviceTimezone();
}

QString TimezoneHelper::getDeviceTimezone()
{
    const QDateTime now = Clock::instance().now();
    Cache& c = cache();
    if (!c.timezone.isEmpty() && c.fetchedAt.isValid() && c.fetchedAt.msecsTo(now) < kCacheLifetimeMs)
        return c.timezone;
    try {
        const QString name = askPlugin();
        c.timezone = name;
        c.fetchedAt = now;
        qDebug().noquote() << "📍 [TimezoneHelper] Device timezone: " + name;
        return name;
    } catch (const std::exception& e) {
        qDebug().noquote() << "❌ [TimezoneHelper] Error getting timezone: " + QString::fromUtf8(e.what());
        const QString fallback = getTimezoneFromOffset();
        qDebug().noquote() << "📍 [TimezoneHelper] Using fallback timezone: " + fallback;
        return fallback;
    }
}

QString TimezoneHelper::getCachedOrFallbackTimezone()
{
    const QString& cached = cache().timezone;
    return cached.isEmpty() ? getTimezoneFromOffset() : cached;
}

QString TimezoneHelper::getTimezoneFromOffset()
{
    // Whole hours, truncated towards zero.
    switch (Clock::instance().now().offsetFromUtc() / 3600) {
    case -10:
        return QStringLiteral("Pacific/Honolulu");
    case -9:
        return QStringLiteral("America/Anchorage");
    case -8:
        return QStringLiteral("America/Los_Angeles");
    case -7:
        return QStringLiteral("America/Denver");
    case -6:
        return QStringLiteral("America/Chicago");
    default:
        return QStringLiteral("America/New_York");
    }
}
