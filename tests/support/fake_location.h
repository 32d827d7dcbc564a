#pragma once

#include "app/platform/location_plugin.h"
#include "app/platform/platform_exception.h"

#include <optional>

// The device's position for tests: the permission, the fix or the failure the test chooses.
class FakeLocation final : public LocationPlugin {
    Q_OBJECT
public:
    FakeLocation()
        : LocationPlugin(QString::fromLatin1(kChannel))
    {
    }

    LocationPermission permission = LocationPermission::whileInUse;
    // What a request of the permission turns it into.
    LocationPermission afterRequest = LocationPermission::whileInUse;
    // None: currentPosition raises PlatformException with failureCode.
    std::optional<GeoPosition> position = GeoPosition { .latitude = 40.7128, .longitude = -74.006 };
    QString failureCode = QStringLiteral("POSITION_UNAVAILABLE");
    int checks = 0;
    int requests = 0;
    int positionReads = 0;

    QCoro::Task<LocationPermission> checkPermission() override
    {
        ++checks;
        co_return permission;
    }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        ++requests;
        permission = afterRequest;
        co_return permission;
    }
    QCoro::Task<GeoPosition> currentPosition() override
    {
        ++positionReads;
        if (!position)
            throw PlatformException(failureCode, QStringLiteral("No fix"));
        const GeoPosition fix = *position;
        co_return fix;
    }
};
