#pragma once

#include "app/platform/camera_plugin.h"

#include <memory>

// The default camera through QtMultimedia (GStreamer underneath): a video sink for the preview
// and an image capture for the picture. Without a camera, or without GStreamer's plugins, it
// does not start.
class MultimediaCamera final : public CameraPlugin {
    Q_OBJECT
public:
    explicit MultimediaCamera(QObject* parent = nullptr);
    ~MultimediaCamera() override;

    QCoro::Task<bool> start() override;
    QImage previewFrame() const override;
    QCoro::Task<std::optional<QByteArray>> capture() override;
    void stop() override;

private:
    class Session;
    std::unique_ptr<Session> m_session;
};
