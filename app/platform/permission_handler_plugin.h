#pragma once

#include "app/platform/platform_plugin.h"

#include <QList>
#include <QMap>

#include <QCoro/QCoroTask>

// A permission the platform guards.
enum class AppPermission { camera, microphone, notification };

// What the platform says of one permission. Only granted, denied and permanently denied matter
// to the app; the others are neither granted nor refused for good.
enum class PermissionStatus { granted, denied, permanentlyDenied, restricted, limited, provisional };

// The platform's permission service: status, request, and the app's page of the system settings.
// The desktop build registers none (Qt 6.4 has no permission API, and this build asks as macOS
// does: not at all); a call on it then fails as unimplemented. Operations raise PlatformException
// when the platform fails.
class PermissionHandlerPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/permission_handler";
    using PlatformPlugin::PlatformPlugin;

    virtual QCoro::Task<PermissionStatus> status(AppPermission permission) = 0;
    // Asks for all of them in one request; the answer may leave some out.
    virtual QCoro::Task<QMap<AppPermission, PermissionStatus>> request(QList<AppPermission> permissions) = 0;
    virtual QCoro::Task<bool> openAppSettings() = 0;
};
