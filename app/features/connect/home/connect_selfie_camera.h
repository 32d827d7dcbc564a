#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class CameraPlugin;

// The Connect tab's own camera, a mirror before a video introduction. A start waits at most 5 s
// for the camera and tries once more 1 s after a failure; a release, or a newer start, makes an
// older start's late answer count for nothing. The camera serves one reader at a time, so the tab
// releases it whenever something else may need it. Not started while a video-chat flow holds the
// camera.
class ConnectSelfieCamera : public QObject {
    Q_OBJECT
public:
    enum class State { idle, starting, ready, unavailable };

    static constexpr qint64 kStartLimitMs = 5000;
    static constexpr qint64 kRetryDelayMs = 1000;
    static constexpr int kAttempts = 2;

    // mayRun: the tab is still the page shown and nothing covers it.
    explicit ConnectSelfieCamera(std::function<bool()> mayRun, QObject* parent = nullptr);
    ~ConnectSelfieCamera() override;

    // Starts the camera when it is allowed and not already running or starting.
    QCoro::Task<> initCameraIfPermitted();
    void disposeCamera();
    // Shows that a start is coming (after a search) without starting anything.
    void setStarting(bool starting);

    State state() const { return m_state; }
    bool isStarting() const { return m_state == State::starting; }
    bool isReady() const { return m_state == State::ready; }
    // The latest frame while ready.
    QImage frame() const;

signals:
    void changed();
    void frameChanged();

private:
    QCoro::Task<bool> initializeCamera(quint64 run);
    void setState(State state);

    std::function<bool()> m_mayRun;
    QPointer<CameraPlugin> m_camera;
    State m_state = State::idle;
    quint64 m_run = 0;
    bool m_startInFlight = false;
    QPointer<CameraPlugin> m_frameSource;
};
