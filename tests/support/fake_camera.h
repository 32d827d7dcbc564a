#pragma once

#include "app/core/async/completion.h"
#include "app/platform/camera_plugin.h"
#include "app/platform/platform_exception.h"

#include <QBuffer>
#include <QColor>

// A camera for tests: shows a plain frame once started, and takes the picture (or the failure)
// the test chooses. There is no camera on the test machines.
class FakeCamera final : public CameraPlugin {
    Q_OBJECT
public:
    FakeCamera()
        : CameraPlugin(QString::fromLatin1(kChannel))
    {
    }

    bool available = true;
    // The picture capture() gives; none stands for a camera that gave no picture.
    std::optional<QByteArray> picture = jpeg(QColor(0xC0, 0x80, 0x60));
    QString captureError; // non-empty: capture raises PlatformException with it
    bool captureHangs = false; // capture never ends, as a slow camera's
    // This many starts give no answer until the camera is stopped or started again, as a camera
    // that hangs; their answer then is false.
    int hangingStarts = 0;
    int starts = 0;
    int stops = 0;
    int captures = 0;

    static QByteArray jpeg(const QColor& colour, QSize size = { 64, 48 })
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }

    QCoro::Task<bool> start() override
    {
        ++starts;
        // One camera at a time, as QtMultimedia's: a new start replaces the last.
        m_hangingStart.complete(QStringLiteral("replaced"));
        m_frame = QImage();
        if (hangingStarts > 0) {
            --hangingStarts;
            m_hangingStart = Completion();
            const Completion hanging = m_hangingStart;
            co_await hanging;
            co_return false;
        }
        if (!available)
            co_return false;
        m_frame = QImage(QSize(640, 480), QImage::Format_RGB32);
        m_frame.fill(QColor(0x3A, 0x4A, 0x5A));
        emit previewFrameChanged();
        co_return true;
    }
    QImage previewFrame() const override { return m_frame; }
    // Started and not stopped since.
    bool isOpen() const { return !m_frame.isNull(); }
    QCoro::Task<std::optional<QByteArray>> capture() override
    {
        ++captures;
        if (captureHangs)
            co_await m_hang;
        if (!captureError.isEmpty())
            throw PlatformException(QStringLiteral("capture_failed"), captureError);
        // A copy: co_return moves from what it is given.
        const std::optional<QByteArray> taken = picture;
        co_return taken;
    }
    void stop() override
    {
        ++stops;
        m_hangingStart.complete(QStringLiteral("stopped"));
        m_frame = QImage();
    }

private:
    QImage m_frame;
    Completion m_hang;
    Completion m_hangingStart;
};
