#pragma once

#include "app/platform/platform_plugin.h"

#include <QUrl>

#include <QCoro/QCoroTask>

// Opens addresses with the desktop's handlers (browser, mail, ...). Finding a handler may take a
// while (a browser is looked for), so both complete later and keep the UI thread free meanwhile.
class UrlLauncher : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/url_launcher";
    using PlatformPlugin::PlatformPlugin;

    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};
