/*
 * Runs the default camera for a live preview and takes single pictures from it as JPEG bytes. A
 * Session ties the camera, the image capture and the video sink together and exists from start to
 * stop; frames go from the sink through the preview to previewFrameChanged. Both start and capture
 * turn Qt's signals into a Completion they can await, where an empty text means success. A picture
 * can be taken only while the camera is active.
 */
#include "host/media/multimedia_camera.h"

#include "app/core/async/completion.h"
#include "app/platform/platform_exception.h"
#include "app/platform/video_frame_sink.h"

#include <QBuffer>
#include <QCamera>
#include <QDebug>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

class MultimediaCamera::Session {
public:
    explicit Session(const QCameraDevice& device)
        : camera(device)
    {
        capture.setFileFormat(QImageCapture::JPEG);
        capture.setQuality(QImageCapture::HighQuality);
        session.setCamera(&camera);
        session.setImageCapture(&capture);
        session.setVideoOutput(&sink);
    }

    QCamera camera;
    QImageCapture capture;
    QVideoSink sink;
    QMediaCaptureSession session;
    // What the app sees of the camera: its frames as images.
    VideoFrameSink preview;
};

MultimediaCamera::MultimediaCamera(QObject* parent)
    : CameraPlugin(QString::fromLatin1(kChannel), parent)
{
}

MultimediaCamera::~MultimediaCamera() = default;

QCoro::Task<bool> MultimediaCamera::start()
{
    // Ends an earlier session first, so the camera is let go before it is opened again.
    stop();
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        qDebug().noquote() << "[Camera] No camera found";
        co_return false;
    }
    m_session = std::make_unique<Session>(device);
    Session* session = m_session.get();
    // The preview is the receiver, so the connection ends with it and the captured session pointer
    // is not used after the session has gone.
    connect(&session->sink, &QVideoSink::videoFrameChanged, &session->preview,
        [session](const QVideoFrame& frame) { session->preview.setFrame(frame.toImage()); });
    connect(&session->preview, &VideoFrameSink::frameChanged, this, &CameraPlugin::previewFrameChanged);
    Completion started;
    connect(&session->camera, &QCamera::activeChanged, this,
        [started](bool active) mutable { started.complete(active ? QString() : QStringLiteral("stopped")); });
    connect(&session->camera, &QCamera::errorOccurred, this, [started](QCamera::Error, const QString& text) mutable {
        started.complete(text.isEmpty() ? QStringLiteral("error") : text);
    });
    session->camera.start();
    // The camera may become active or fail inside start() itself; waiting is needed only when
    // neither has been reported yet.
    if (!session->camera.isActive() && !started.isCompleted()) {
        const QString error = co_await started;
        if (!error.isEmpty())
            qDebug().noquote() << "[Camera] The camera did not start: " + error;
    }
    QPointer<MultimediaCamera> self = this;
    // A stop or another start during the wait replaces m_session, so the pointers are compared
    // before session is dereferenced.
    co_return self&& m_session.get() == session && session->camera.isActive();
}

QImage MultimediaCamera::previewFrame() const
{
    return m_session ? m_session->preview.frame() : QImage();
}

QCoro::Task<std::optional<QByteArray>> MultimediaCamera::capture()
{
    if (!m_session || !m_session->camera.isActive())
        throw PlatformException(QStringLiteral("camera_not_started"), QStringLiteral("The camera is not running"));
    Session* session = m_session.get();
    // Shared with the handler, which outlives this scope if the coroutine ends before its
    // connection does.
    auto picture = std::make_shared<QImage>();
    Completion taken;
    const auto captured = connect(
        &session->capture, &QImageCapture::imageCaptured, this, [taken, picture](int, const QImage& image) mutable {
            *picture = image;
            taken.complete();
        });
    const auto failed = connect(&session->capture, &QImageCapture::errorOccurred, this,
        [taken](int, QImageCapture::Error, const QString& text) mutable { taken.complete(text); });
    session->capture.capture();
    const QString error = co_await taken;
    // Without this, the handlers of each finished capture would stay connected and run again for
    // every later picture.
    disconnect(captured);
    disconnect(failed);
    // A failure reported by the camera throws, while a missing image or one that cannot be encoded
    // gives an empty result.
    if (!error.isEmpty())
        throw PlatformException(QStringLiteral("capture_failed"), error);
    if (picture->isNull())
        co_return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture->save(&buffer, "JPEG", 90) || jpeg.isEmpty())
        co_return std::nullopt;
    co_return jpeg;
}

void MultimediaCamera::stop()
{
    // Makes stop harmless when nothing runs, as in the first start.
    if (!m_session)
        return;
    m_session->camera.stop();
    m_session.reset();
}
