#pragma once

#include <QWidget>

class CircularProgressIndicator;
class ConnectSelfieCamera;

// The selfie behind the Connect tab's controls: the camera's frames mirrored and scaled to cover
// the whole page (centred, the overflow cut off); while the camera starts a spinner over
// "Starting camera..."; otherwise a video-camera mark, with "Camera not available" when the
// camera could not be had.
class ConnectSelfiePreview : public QWidget {
    Q_OBJECT
public:
    explicit ConnectSelfiePreview(ConnectSelfieCamera* camera, QWidget* parent = nullptr);

    // Where a frame of size lands to cover area, centred.
    static QRectF coverRect(const QSizeF& frame, const QSizeF& area);
    // The placeholder's line under the mark ("Starting camera...", "Camera not available" or none).
    QString placeholderText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    ConnectSelfieCamera* m_camera;
    CircularProgressIndicator* m_spinner;
};
