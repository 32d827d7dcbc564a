#include "app/services/screenshot_prevention_service.h"

#include "app/platform/event_channel.h"
#include "app/platform/method_channel.h"
#include "app/utils/exception_text.h"

#include <QDebug>

ScreenshotPreventionService& ScreenshotPreventionService::instance()
{
    static ScreenshotPreventionService service;
    return service;
}

ScreenshotPreventionService::ScreenshotPreventionService() = default;
ScreenshotPreventionService::~ScreenshotPreventionService() = default;

void ScreenshotPreventionService::OwnedCallback::operator()() const
{
    if (!owner || !callback)
        return;
    // A copy: the callback may replace itself.
    const std::function<void()> run = callback;
    run();
}

void ScreenshotPreventionService::setOnScreenshotTaken(QObject* owner, std::function<void()> callback)
{
    m_onScreenshotTaken = { owner, std::move(callback) };
}

void ScreenshotPreventionService::setOnScreenRecordingStarted(QObject* owner, std::function<void()> callback)
{
    m_onScreenRecordingStarted = { owner, std::move(callback) };
}

QCoro::Task<> ScreenshotPreventionService::enable()
{
    const quint64 disablesBefore = m_disableCount;
    try {
        co_await MethodChannel(QString::fromLatin1(kMethodChannel)).invokeMethod(QStringLiteral("enable"));
        // The screen that asked has closed while the platform answered: stay off.
        if (m_disableCount != disablesBefore)
            co_return;
        m_subscription.reset();
        m_subscription = EventChannel(QString::fromLatin1(kEventChannel))
                             .listen([this](const QVariant& event) { onEvent(event); },
                                 [](const PlatformException& error) {
                                     qDebug().noquote() << "[ScreenshotPrevention] Event channel error: "
                                             + QString::fromUtf8(error.what());
                                 });
        qDebug() << "[ScreenshotPrevention] Enabled";
    } catch (...) {
        qDebug().noquote() << "[ScreenshotPrevention] Failed to enable: " + exceptionText(std::current_exception());
    }
}

QCoro::Task<> ScreenshotPreventionService::disable()
{
    ++m_disableCount;
    // No capture event reaches the caller once it asked to stop, even when the platform refuses.
    m_subscription.reset();
    try {
        co_await MethodChannel(QString::fromLatin1(kMethodChannel)).invokeMethod(QStringLiteral("disable"));
        qDebug() << "[ScreenshotPrevention] Disabled";
    } catch (...) {
        qDebug().noquote() << "[ScreenshotPrevention] Failed to disable: " + exceptionText(std::current_exception());
    }
}

void ScreenshotPreventionService::onEvent(const QVariant& event)
{
    if (event.typeId() != QMetaType::QString)
        return;
    const QString text = event.toString();
    if (text == QLatin1String("screenshot_taken"))
        m_onScreenshotTaken();
    else if (text == QLatin1String("screen_recording_started"))
        m_onScreenRecordingStarted();
    else if (text == QLatin1String("screen_recording_stopped"))
        qDebug() << "[ScreenshotPrevention] Screen recording stopped";
}
