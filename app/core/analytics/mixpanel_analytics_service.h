#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <deque>
#include <exception>
#include <optional>
#include <utility>

class ProductAnalyticsPlugin;

// The one entry point for product-analytics events: snake_case names, flat properties. Until the
// service is initialised (never, on the desktop, as on macOS) events wait in a queue of at most
// 200; afterwards each is sent with its name as a title and the common properties.
class MixpanelAnalyticsService {
public:
    struct PendingEvent {
        QString eventName;
        std::optional<QVariantMap> properties;
        double value = 1.0;
    };

    static MixpanelAnalyticsService& instance();

    // Connects the SDK, identifies the device, starts the analytics session and sends the queue.
    // Raises when the SDK or the device id cannot be had.
    QCoro::Task<> initialize();
    bool isInitialized() const { return !m_client.isNull(); }

    void track(
        const QString& eventName, const std::optional<QVariantMap>& properties = std::nullopt, double value = 1.0);
    void trackScreen(const QString& screenName, const QVariantMap& properties = {});
    void trackError(const QString& error, const QVariantMap& properties = {});
    void trackError(const std::exception& error, const QVariantMap& properties = {});
    void trackChatMessage(const QString& chatStep, const QVariantMap& properties = {});
    void trackButtonClick(const QVariantMap& properties = {});
    void startTimer();
    void endTimer();
    void setUserId(const QString& userId);
    void setUserProperties(const QVariantMap& properties);
    void incrementUserProperty(const QString& property);

    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    // Hands over the events waiting in the queue and empties it; tests read what was tracked.
    std::deque<PendingEvent> takePendingEvents() { return std::exchange(m_pending, {}); }

    // Drops null values (at any depth of maps), writes date-times as ISO-8601 text and turns every
    // other collection into a list.
    static QVariantMap cleanProperties(const QVariantMap& properties);
    // "auth--login_v2" → "Auth Login V2"; an empty result leaves the name as it was.
    static QString formatEventName(const QString& eventName);

    static constexpr int kMaxPendingEvents = 200;
    static constexpr auto kDeviceIdKey = "mixpanel_device_id";

private:
    MixpanelAnalyticsService() = default;
    void send(const PendingEvent& event);
    void trackWithError(const QString& errorMessage, const QString& errorType, const QVariantMap& properties);

    QPointer<ProductAnalyticsPlugin> m_client;
    std::deque<PendingEvent> m_pending;
    std::optional<qint64> m_timerStartMs;
    QVariantMap m_superProperties;
    std::optional<QString> m_sessionId;
    std::optional<QString> m_userId;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_platform;
    std::optional<QString> m_osVersion;
    std::optional<QString> m_appVersion;
    std::optional<QString> m_deviceModel;
    std::optional<QString> m_currentScreen;
};

// The single MixpanelAnalyticsService.
MixpanelAnalyticsService& mixpanelAnalytics();
