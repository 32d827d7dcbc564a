/*
 * Forwards permission and position requests to a plugin created by the location module. Each
 * request calls location() first, so whichever comes first triggers the load, and later ones share
 * the same plugin.
 */
#include "host/plugins/module_location.h"

#include "app/platform/platform_exception.h"
#include "app/utils/app_module.h"
#include "host/plugins/location_module.h"

ModuleLocation::ModuleLocation(QObject* parent)
    : LocationPlugin(QString::fromLatin1(kChannel), parent)
{
}

ModuleLocation::~ModuleLocation() = default;

// No failed attempt is remembered: while m_location is null, every call asks AppModule again.
LocationPlugin* ModuleLocation::location()
{
    if (!m_location) {
        if (const LocationModule* module = AppModule<LocationModule>::shared().get())
            m_location = module->createLocation();
    }
    return m_location.get();
}

QCoro::Task<LocationPermission> ModuleLocation::checkPermission()
{
    if (LocationPlugin* plugin = location())
        co_return co_await plugin->checkPermission();
    co_return LocationPermission::denied;
}

QCoro::Task<LocationPermission> ModuleLocation::requestPermission()
{
    if (LocationPlugin* plugin = location())
        co_return co_await plugin->requestPermission();
    co_return LocationPermission::denied;
}

// Without a plugin this throws with the kPermissionDenied code, in line with the denied answers
// above.
QCoro::Task<GeoPosition> ModuleLocation::currentPosition()
{
    LocationPlugin* plugin = location();
    if (!plugin)
        throw PlatformException(QString::fromLatin1(kPermissionDenied), QStringLiteral("No position source"));
    co_return co_await plugin->currentPosition();
}
