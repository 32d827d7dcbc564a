#pragma once

#include "app/platform/platform_plugin.h"

#include <QByteArray>
#include <QImage>

#include <QCoro/QCoroTask>

#include <optional>

// The computer's camera for taking one still picture: a live preview while it runs, and a JPEG
// of the moment the user chooses. Only one user of the camera at a time.
class CameraPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/camera";
    using PlatformPlugin::PlatformPlugin;

    // Starts the default camera; false when there is none or it does not start.
    virtual QCoro::Task<bool> start() = 0;
    // The latest preview frame as the camera sees it (not mirrored); null before the first.
    virtual QImage previewFrame() const = 0;
    // One picture as JPEG bytes at the camera's high resolution; none when the camera gave no
    // picture or an empty one. Raises PlatformException when the camera fails.
    virtual QCoro::Task<std::optional<QByteArray>> capture() = 0;
    // Stops the camera and lets it go.
    virtual void stop() = 0;

signals:
    void previewFrameChanged();
};
