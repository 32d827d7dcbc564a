#pragma once

#include "app/platform/platform_plugin.h"

#include <QList>
#include <QString>

#include <utility>

// The attribution SDK. The desktop host registers no plugin for it (there is no such SDK for Linux,
// and the app never starts the service there); tests register a recording one.
class AttributionPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/adjust";
    using PlatformPlugin::PlatformPlugin;

    struct Config {
        QString appToken;
        QString environment;
        QString logLevel;
    };
    // Callback parameters in the order they were added.
    using Parameters = QList<std::pair<QString, QString>>;
    struct Event {
        QString eventToken;
        Parameters callbackParameters;
    };

    virtual void start(const Config& config) = 0;
    virtual void trackEvent(const Event& event) = 0;
};
