#pragma once

#include "app/platform/platform_plugin.h"

#include <QCoro/QCoroTask>

// Whether the app may read the device's position.
enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

// A position fix: degrees, and its accuracy in metres (negative when unknown).
struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    double accuracyMetres = -1;
};

// The device's position. Where the system has no permission to ask for, a position source that
// refuses access or none at all reads as denied.
class LocationPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/geolocator";
    // The PlatformException code of a refused position.
    static constexpr auto kPermissionDenied = "PERMISSION_DENIED";
    using PlatformPlugin::PlatformPlugin;

    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    // Asks the user where the system can; otherwise the same as checkPermission.
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // The current position at high accuracy. Raises PlatformException when it cannot be read
    // (kPermissionDenied when access was refused).
    virtual QCoro::Task<GeoPosition> currentPosition() = 0;
};
