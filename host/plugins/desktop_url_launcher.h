#pragma once

#include "app/platform/url_launcher.h"

// Opens addresses with the desktop's default handlers.
class DesktopUrlLauncher final : public UrlLauncher {
    Q_OBJECT
public:
    explicit DesktopUrlLauncher(QObject* parent = nullptr);

    // A web address only when there is a browser to open it with.
    bool canLaunch(const QUrl& url) const override;
    bool launch(const QUrl& url) override;

    // Whether anything on this machine opens pages of scheme: $BROWSER, a browser xdg-open knows,
    // or the desktop's default handler for the scheme.
    static bool hasWebBrowser(const QString& scheme);
};
