#pragma once

#include "app/platform/platform_plugin.h"

#include <QCoro/QCoroTask>

#include <optional>

// Links that open the app: the one it was launched with, and later ones while it runs.
class AppLinksPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/app_links";
    using PlatformPlugin::PlatformPlugin;

    // The launch link, or none. Raises PlatformException when the platform cannot tell.
    virtual QCoro::Task<std::optional<QString>> getInitialLink() = 0;

signals:
    void linkReceived(const QString& link);
    // The stream of later links failed; links sent after it may not arrive.
    void linkStreamFailed(const QString& error);
};
