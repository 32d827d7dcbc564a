#pragma once

#include <QWidget>

class CircularProgressIndicator;
class ConnectSelfieCamera;

// The selfie behind the Connect tab's controls: the camera's frames mirrored and scaled to cover
// the whole page (centred, the overflow cut off); while the camera starts a spinner over
// "Starting camera..."; otherwise a video-camera mark and nothing beside it.
class ConnectSelfiePreview : public QWidget {
    Q_OBJECT
public:
    explicit ConnectSelfiePreview(ConnectSelfieCamera* camera, QWidget* parent = nullptr);

    // Where a frame of size lands to cover area, centred.
    static QRectF coverRect(const QSizeF& frame, const QSizeF& area);
    // The placeholder's line under the spinner: "Starting camera..." while the camera starts, else
    // none.
    QString placeholderText() const;
    // Where the placeholder may show: the page between the controls laid over it (the whole page
    // until told). Too small a space shows no placeholder rather than one under the controls.
    void setPlaceholderArea(const QRect& area);
    bool isPlaceholderShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeSpinner();
    QRect placeholderArea() const;
    int placeholderMiddle() const;
    // The height the mark and its line need about the area's middle.
    int placeholderHeight() const;

    ConnectSelfieCamera* m_camera;
    CircularProgressIndicator* m_spinner;
    QRect m_placeholderArea;
};
