#pragma once

#include <QCoro/QCoroTask>

// May the app use the camera and the microphone? Asked before a match search, before the camera
// preview and before a public group room is joined. This build answers as on macOS: everything
// is granted at once, since the system itself asks the user the first time the camera or the
// microphone is used. The sequence of platforms that ask first sits behind the platform's
// permission service and is reached only through the overloads that name the platform.
class VideoPermissionsHelper {
public:
    static QCoro::Task<bool> requestVideoPermissions();
    static QCoro::Task<bool> areAllPermissionsGranted();
    static QCoro::Task<bool> isPermanentlyDenied();
    static QCoro::Task<> openSettings();

    // The same, answered as the platform named by isMacOS would. Nothing here raises: a failure
    // of the permission service reads as not granted.
    static QCoro::Task<bool> requestVideoPermissions(bool isMacOS);
    static QCoro::Task<bool> areAllPermissionsGranted(bool isMacOS);
    static QCoro::Task<bool> isPermanentlyDenied(bool isMacOS);
    static QCoro::Task<> openSettings(bool isMacOS);

private:
    static QCoro::Task<bool> requestThroughService();
};
