#pragma once

#include "app/platform/url_launcher.h"

// Opens addresses with the desktop's default handlers.
class DesktopUrlLauncher final : public UrlLauncher {
    Q_OBJECT
public:
    explicit DesktopUrlLauncher(QObject* parent = nullptr);

    // A web address only when there is a browser to open it with. The browser is looked for on a
    // thread of its own: asking the desktop can take up to 2 s.
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;

    // Whether anything on this machine opens pages of scheme: $BROWSER, a browser xdg-open knows,
    // or the desktop's default handler for the scheme. Blocks while it asks.
    static bool hasWebBrowser(const QString& scheme);
};
