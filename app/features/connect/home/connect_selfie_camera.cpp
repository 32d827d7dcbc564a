/*
 * Runs a camera start as a coroutine that gets the permissions, tries the device and publishes the
 * outcome as one State through changed(). Each start takes its number from m_run and compares it
 * again after waiting, so a release in between leaves it without effect on the state. A QPointer
 * to the object itself guards the same points, since it may be deleted while a start is suspended.
 */
#include "app/features/connect/home/connect_selfie_camera.h"

#include "app/platform/camera_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/call/video_permissions_helper.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/utils/exception_text.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timeout.h"

#include <QDebug>

#include <memory>

namespace {

void selfieLog(const QString& line)
{
    qDebug().noquote() << line;
}

// The answer goes into a shared flag because the time-limited wait tells only whether the start
// finished. Shared ownership keeps the flag valid for a start that outlasts its attempt.
QCoro::Task<> startInto(QPointer<CameraPlugin> camera, std::shared_ptr<bool> started)
{
    if (camera)
        *started = co_await camera->start();
}

} // namespace

ConnectSelfieCamera::ConnectSelfieCamera(std::function<bool()> mayRun, QObject* parent)
    : QObject(parent)
    , m_mayRun(std::move(mayRun))
{
}

ConnectSelfieCamera::~ConnectSelfieCamera()
{
    if (m_camera && (m_state == State::ready || m_startInFlight))
        m_camera->stop();
}

QImage ConnectSelfieCamera::frame() const
{
    return m_state == State::ready && m_camera ? m_camera->previewFrame() : QImage();
}

void ConnectSelfieCamera::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit changed();
}

// Taking the notice back touches only starting; ready and unavailable stay as they are.
void ConnectSelfieCamera::setStarting(bool starting)
{
    if (starting && m_state != State::ready)
        setState(State::starting);
    else if (!starting && m_state == State::starting)
        setState(State::idle);
}

QCoro::Task<> ConnectSelfieCamera::initCameraIfPermitted()
{
    // The flag is asked besides the state: setStarting() can show starting with no start running,
    // and that must not block the real one.
    if (isVideoChatFlowActive() || !m_mayRun() || m_state == State::ready || m_startInFlight)
        co_return;
    QPointer<ConnectSelfieCamera> self(this);
    const quint64 run = ++m_run;
    m_startInFlight = true;
    setState(State::starting);
    bool ready = false;
    try {
        bool granted = co_await VideoPermissionsHelper::areAllPermissionsGranted();
        if (!granted && self)
            granted = co_await VideoPermissionsHelper::requestVideoPermissions();
        if (self && granted && run == m_run && m_mayRun())
            ready = co_await initializeCamera(run);
    } catch (...) {
        selfieLog(
            QStringLiteral("ConnectHome: Camera permission check failed: ") + exceptionText(std::current_exception()));
    }
    // Deletion is tested first, as m_run cannot be read after it.
    if (!self)
        co_return;
    if (run != m_run)
        co_return; // released, or started anew, meanwhile
    // Only the current start gets here; an outdated one must not clear the flag, which may belong
    // to a newer start.
    m_startInFlight = false;
    setState(ready ? State::ready : State::unavailable);
}

QCoro::Task<bool> ConnectSelfieCamera::initializeCamera(quint64 run)
{
    QPointer<ConnectSelfieCamera> self(this);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        m_camera = PluginRegistry::instance().find<CameraPlugin>();
        if (!m_camera) {
            selfieLog(QStringLiteral("ConnectHome: No cameras available or not mounted"));
            co_return false;
        }
        // A retry may find the same plugin; connecting it again would emit frameChanged() twice
        // per frame.
        if (m_frameSource != m_camera) {
            m_frameSource = m_camera;
            connect(m_camera, &CameraPlugin::previewFrameChanged, this, [this] {
                if (m_state == State::ready)
                    emit frameChanged();
            });
        }
        auto started = std::make_shared<bool>(false);
        QString error;
        try {
            if (!co_await completesWithin(startInto(m_camera, started), kStartLimitMs))
                error = QStringLiteral("no answer within 5 s");
            else if (!*started)
                error = QStringLiteral("the camera did not start");
        } catch (...) {
            error = exceptionText(std::current_exception());
        }
        if (!self || run != m_run)
            co_return false;
        if (error.isEmpty())
            co_return true;
        selfieLog(QStringLiteral("ConnectHome: Camera init failed (attempt ") + QString::number(attempt)
            + QStringLiteral("): ") + error);
        // With kAttempts at 2, a first failure waits 1000 ms and tries again, while a second
        // returns at once.
        if (attempt == kAttempts || !m_mayRun())
            co_return false;
        co_await Clock::delay(kRetryDelayMs);
        if (!self || run != m_run || !m_mayRun())
            co_return false;
    }
    co_return false;
}

void ConnectSelfieCamera::disposeCamera()
{
    // A suspended start that took number 1 finds 2 here when it resumes, and gives up without
    // reporting.
    ++m_run;
    if (m_camera && (m_state == State::ready || m_startInFlight))
        m_camera->stop();
    m_startInFlight = false;
    setState(State::idle);
}
