#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class CameraPlugin;
class CircularProgressIndicator;
class FilledButton;
class QLabel;

// The dialog that takes one photo with the computer's camera: the live picture (mirrored, cropped
// to fill), "Cancel" and "Take Photo". It ends with the path of the captured JPEG in the
// temporary directory, or none when the user cancels. Camera problems stay inside it as a line of
// text: "Camera not available", "Failed to capture photo", "Camera error. Try again.".
class MacOSCameraCaptureDialog : public QWidget {
    Q_OBJECT
public:
    enum class State { starting, ready, unavailable };

    explicit MacOSCameraCaptureDialog(QWidget* parent = nullptr);
    ~MacOSCameraCaptureDialog() override;

    // Shows the dialog over context's navigator (a tap outside does not close it).
    static QCoro::Task<std::optional<QString>> show(QWidget* context);

    State state() const { return m_state; }
    bool isCapturing() const { return m_capturing; }
    QString errorText() const;
    FilledButton* captureButton() const { return m_capture; }
    FilledButton* cancelButton() const { return m_cancel; }

    QCoro::Task<> capture();
    void cancel();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> startCamera();
    void refresh();
    void close(std::optional<QString> path);
    QRect viewRect() const;

    CameraPlugin* m_camera = nullptr;
    State m_state = State::starting;
    bool m_capturing = false;
    bool m_closed = false;
    CircularProgressIndicator* m_spinner = nullptr;
    QLabel* m_unavailable = nullptr;
    QLabel* m_error = nullptr;
    FilledButton* m_cancel = nullptr;
    FilledButton* m_capture = nullptr;
};
