#include "app/services/call/video_permissions_helper.h"

#include "app/platform/permission_handler_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"
#include "app/utils/platform_checker.h"
#include "packages/core/clock/clock.h"

#include <QDebug>

#include <exception>

namespace {

constexpr qint64 kPermissionRecheckMs = 500;

void videoPermissionLog(const QString& line)
{
    qDebug().noquote() << line;
}

QString permissionFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString permissionStatusLine(const char* name, PermissionStatus status)
{
    return QStringLiteral("🎥 VideoPermissions: %1 status - isGranted=%2, isDenied=%3, isPermanentlyDenied=%4")
        .arg(QString::fromLatin1(name), permissionFlag(status == PermissionStatus::granted),
            permissionFlag(status == PermissionStatus::denied),
            permissionFlag(status == PermissionStatus::permanentlyDenied));
}

PermissionHandlerPlugin& permissionService(const char* method)
{
    return PluginRegistry::instance().require<PermissionHandlerPlugin>(QString::fromLatin1(method));
}

struct VideoPermissionStatuses {
    PermissionStatus camera;
    PermissionStatus microphone;

    bool bothGranted() const { return camera == PermissionStatus::granted && microphone == PermissionStatus::granted; }
    bool eitherPermanentlyDenied() const
    {
        return camera == PermissionStatus::permanentlyDenied || microphone == PermissionStatus::permanentlyDenied;
    }
};

QCoro::Task<VideoPermissionStatuses> readVideoPermissionStatuses(PermissionHandlerPlugin& service)
{
    const PermissionStatus camera = co_await service.status(AppPermission::camera);
    const PermissionStatus microphone = co_await service.status(AppPermission::microphone);
    co_return VideoPermissionStatuses { camera, microphone };
}

// Reads both statuses and answers by test; any failure answers false.
QCoro::Task<bool> videoPermissionStatusCheck(bool (VideoPermissionStatuses::*test)() const)
{
    try {
        const VideoPermissionStatuses statuses
            = co_await readVideoPermissionStatuses(permissionService("checkPermissionStatus"));
        co_return (statuses.*test)();
    } catch (...) {
        videoPermissionLog(QStringLiteral("🎥 VideoPermissions: ⚠️ Error checking permissions - ")
            + exceptionText(std::current_exception()));
    }
    co_return false;
}

} // namespace

QCoro::Task<bool> VideoPermissionsHelper::requestVideoPermissions()
{
    return requestVideoPermissions(PlatformChecker::isMacOS());
}

QCoro::Task<bool> VideoPermissionsHelper::areAllPermissionsGranted()
{
    return areAllPermissionsGranted(PlatformChecker::isMacOS());
}

QCoro::Task<bool> VideoPermissionsHelper::isPermanentlyDenied()
{
    return isPermanentlyDenied(PlatformChecker::isMacOS());
}

QCoro::Task<> VideoPermissionsHelper::openSettings()
{
    return openSettings(PlatformChecker::isMacOS());
}

QCoro::Task<bool> VideoPermissionsHelper::requestVideoPermissions(bool isMacOS)
{
    if (isMacOS) {
        videoPermissionLog(
            QStringLiteral("🎥 VideoPermissions: macOS platform - system will prompt when camera is accessed"));
        co_return true;
    }
    try {
        co_return co_await requestThroughService();
    } catch (...) {
        videoPermissionLog(QStringLiteral("🎥 VideoPermissions: ⚠️ Error requesting permissions - ")
            + exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> VideoPermissionsHelper::requestThroughService()
{
    videoPermissionLog(QStringLiteral("🎥 VideoPermissions: Checking camera and microphone permissions"));
    PermissionHandlerPlugin& service = permissionService("requestPermissions");
    const VideoPermissionStatuses before = co_await readVideoPermissionStatuses(service);
    videoPermissionLog(permissionStatusLine("Camera", before.camera));
    videoPermissionLog(permissionStatusLine("Microphone", before.microphone));
    if (before.bothGranted()) {
        videoPermissionLog(QStringLiteral("🎥 VideoPermissions: ✅ Both permissions already granted - returning true"));
        co_return true;
    }
    if (before.eitherPermanentlyDenied()) {
        videoPermissionLog(
            QStringLiteral("🎥 VideoPermissions: ❌ One or more permissions permanently denied - returning false"));
        co_return false;
    }

    videoPermissionLog(QStringLiteral("🎥 VideoPermissions: 📋 Requesting permissions..."));
    QList<AppPermission> both;
    both << AppPermission::camera << AppPermission::microphone;
    const QMap<AppPermission, PermissionStatus> answer = co_await service.request(both);
    // A permission missing from the answer counts as not granted.
    const bool cameraGranted
        = answer.value(AppPermission::camera, PermissionStatus::denied) == PermissionStatus::granted;
    const bool microphoneGranted
        = answer.value(AppPermission::microphone, PermissionStatus::denied) == PermissionStatus::granted;
    videoPermissionLog(QStringLiteral("🎥 VideoPermissions: Request result - camera=%1, microphone=%2")
                      .arg(permissionFlag(cameraGranted), permissionFlag(microphoneGranted)));
    if (!cameraGranted || !microphoneGranted) {
        videoPermissionLog(QStringLiteral(
            "🎥 VideoPermissions: ⚠️ Permissions not granted. Checking if this is a simulator issue..."));
        co_await Clock::delay(kPermissionRecheckMs);
        const VideoPermissionStatuses now = co_await readVideoPermissionStatuses(service);
        if (now.bothGranted()) {
            videoPermissionLog(QStringLiteral("🎥 VideoPermissions: ✅ Permissions granted after re-check!"));
            co_return true;
        }
    }
    co_return cameraGranted&& microphoneGranted;
}

QCoro::Task<bool> VideoPermissionsHelper::areAllPermissionsGranted(bool isMacOS)
{
    if (isMacOS)
        co_return true;
    co_return co_await videoPermissionStatusCheck(&VideoPermissionStatuses::bothGranted);
}

QCoro::Task<bool> VideoPermissionsHelper::isPermanentlyDenied(bool isMacOS)
{
    if (isMacOS)
        co_return false;
    co_return co_await videoPermissionStatusCheck(&VideoPermissionStatuses::eitherPermanentlyDenied);
}

QCoro::Task<> VideoPermissionsHelper::openSettings(bool isMacOS)
{
    if (isMacOS)
        co_return;
    try {
        co_await permissionService("openAppSettings").openAppSettings();
    } catch (...) {
        videoPermissionLog(QStringLiteral("🎥 VideoPermissions: ⚠️ Error opening settings - ")
            + exceptionText(std::current_exception()));
    }
}
