#include "host/plugins/desktop_url_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <QCoro/QCoroThread>

#include <memory>

namespace {

// The browsers xdg-open tries by itself when the desktop names none.
constexpr const char* kKnownBrowsers[]
    = { "x-www-browser", "www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser", "google-chrome",
          "epiphany", "konqueror", "falkon", "midori", "links2", "elinks", "links", "lynx", "w3m" };
constexpr int kMimeQueryMs = 2000;

} // namespace

DesktopUrlLauncher::DesktopUrlLauncher(QObject* parent)
    : UrlLauncher(QString::fromLatin1(kChannel), parent)
{
}

bool DesktopUrlLauncher::hasWebBrowser(const QString& scheme)
{
    if (!qEnvironmentVariable("BROWSER").trimmed().isEmpty())
        return true;
    for (const char* browser : kKnownBrowsers) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty())
            return true;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, { QStringLiteral("query"), QStringLiteral("default"), "x-scheme-handler/" + scheme });
    return query.waitForFinished(kMimeQueryMs) && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

QCoro::Task<bool> DesktopUrlLauncher::canLaunch(QUrl url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        co_return false;
    // xdg-open starts, and so reports success, even when it then finds nothing to open a web
    // page with: without a browser, a web page cannot be opened.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return true;
    auto found = std::make_shared<bool>(false);
    const std::unique_ptr<QThread> lookup(QThread::create([scheme, found] { *found = hasWebBrowser(scheme); }));
    lookup->start();
    co_await qCoro(lookup.get()).waitForFinished();
    co_return *found;
}

QCoro::Task<bool> DesktopUrlLauncher::launch(QUrl url)
{
    const bool openable = co_await canLaunch(url);
    if (!openable)
        co_return false;
    co_return QDesktopServices::openUrl(url);
}
