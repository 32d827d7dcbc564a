#pragma once

#include "app/platform/location_plugin.h"

#include <QtPlugin>

#include <memory>

// The device's position through QtPositioning lives in a module of its own (talvio-location.so),
// loaded when the position is first asked for (AppModule): no start maps QtPositioning.
class LocationModule {
public:
    static constexpr auto kModuleFile = "talvio-location.so";
    static constexpr auto kModuleName = "Location";

    virtual ~LocationModule() = default;
    virtual std::unique_ptr<LocationPlugin> createLocation() const = 0;
};

#define TalvioLocationModule_iid "app.talvio.LocationModule/1"
Q_DECLARE_INTERFACE(LocationModule, TalvioLocationModule_iid)
