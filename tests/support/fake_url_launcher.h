#pragma once

#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <memory>

// The URL launcher for tests: records what it was asked to open, and opens it unless told to
// refuse (or to raise, as a failing platform call does). Told to browse, it also fetches each
// address as a browser would, following redirects, and ignores the page.
class FakeUrlLauncher final : public UrlLauncher {
    Q_OBJECT
public:
    explicit FakeUrlLauncher(QObject* parent = nullptr)
        : UrlLauncher(QString::fromLatin1(kChannel), parent)
    {
    }

    // Registers a new launcher in place of any earlier one; the registry owns it.
    static FakeUrlLauncher* install()
    {
        auto launcher = std::make_unique<FakeUrlLauncher>();
        FakeUrlLauncher* raw = launcher.get();
        PluginRegistry::instance().registerPlugin(std::move(launcher));
        return raw;
    }

    bool opens = true;
    bool raises = false;
    bool browses = false;
    QList<QUrl> launched;

    QCoro::Task<bool> canLaunch(QUrl) override { co_return opens; }
    QCoro::Task<bool> launch(QUrl url) override
    {
        if (raises)
            throw PlatformException(QStringLiteral("LAUNCH_FAILED"), QStringLiteral("launcher failed"));
        launched << url;
        if (opens && browses) {
            QNetworkReply* reply = m_browser.get(QNetworkRequest(url));
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        }
        co_return opens;
    }

private:
    QNetworkAccessManager m_browser;
};
