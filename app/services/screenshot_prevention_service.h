#pragma once

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class EventSubscription;
class QObject;
class QVariant;

// Asks the platform to keep the window out of screenshots and screen recordings while a call is
// shown, and reports capture attempts back to the caller. X11 and Wayland let no client do either,
// so the desktop host answers neither channel: enable and disable fail, are logged, and no capture
// event ever arrives.
class ScreenshotPreventionService {
public:
    static constexpr auto kMethodChannel = "com.talvio_ai_mobile/screenshot_prevention";
    static constexpr auto kEventChannel = "com.talvio_ai_mobile/screenshot_prevention/events";

    static ScreenshotPreventionService& instance();

    // Switch protection on (and listen for capture events) or off. Never raise: a failure is logged.
    QCoro::Task<> enable();
    QCoro::Task<> disable();

    // Called when a screenshot was taken, or screen recording started, for as long as owner (not
    // null) lives; a later call replaces the callback.
    void setOnScreenshotTaken(QObject* owner, std::function<void()> callback);
    void setOnScreenRecordingStarted(QObject* owner, std::function<void()> callback);

    bool isListening() const { return m_subscription != nullptr; }

private:
    struct OwnedCallback {
        QPointer<QObject> owner;
        std::function<void()> callback;
        void operator()() const;
    };

    ScreenshotPreventionService();
    ~ScreenshotPreventionService();
    void onEvent(const QVariant& event);

    std::unique_ptr<EventSubscription> m_subscription;
    OwnedCallback m_onScreenshotTaken;
    OwnedCallback m_onScreenRecordingStarted;
    // Counts disable calls, so that an enable still waiting for the platform can tell that a
    // disable came after it.
    quint64 m_disableCount = 0;
};
