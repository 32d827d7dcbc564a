/*
 * Shows a meeting page in Qt WebEngine and reports what it does through MeetingPageHost's signals.
 * The constructor sets up the web channel, the injected bridge script, the settings and the
 * permission handler before anything is loaded. load() then records its URL as the allowed origin,
 * and that one value decides both where the page may navigate and whether it may use the camera
 * and microphone. The view is made only when asked for, so a page can also run without one, as the
 * hidden host does.
 */
#include "host/meeting_page/web_engine_meeting_page.h"

#include "host/meeting_page/dart_bridge.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// DartBridge.postMessage for the page, over the web channel's DartBridge object; posts made before
// the channel is up wait in a queue.
constexpr auto kBridgeShim = R"JS(
(function () {
  var queue = [];
  var bridge = null;
  Object.defineProperty(window, 'DartBridge', { configurable: false, writable: false, value: Object.freeze({
    postMessage: function (text) {
      text = String(text);
      if (bridge) bridge.postMessage(text); else queue.push(text);
    }
  }) });
  function connect() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.DartBridge;
      queue.splice(0).forEach(function (text) { bridge.postMessage(text); });
    });
  }
  if (window.qt && qt.webChannelTransport) connect();
  else document.addEventListener('DOMContentLoaded', connect);
})();
)JS";

// The channel library comes first because the shim calls QWebChannel, which that library defines.
// Joined into one source, the two cannot be injected in the wrong order.
QString bridgeScript()
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    return QString::fromUtf8(channelScript.readAll()) + QString::fromLatin1(kBridgeShim);
}

} // namespace

// Refuses every way off the loaded origin and passes the console on.
class WebEngineMeetingPage::Page final : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebEngineMeetingPage* host)
        : QWebEnginePage(profile, host)
        , m_host(host)
    {
    }

    // Empty until load() sets it. sameOrigin() refuses everything against an invalid URL, so
    // before the first load no navigation is accepted.
    QUrl allowed;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // The main-frame flag is ignored, so a frame inside the page is held to the loaded origin
        // as well.
        return WebEngineMeetingPage::sameOrigin(allowed, url);
    }
    // With no page returned, a link or script that asks for a new window gets none.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        emit m_host->consoleMessage(message);
    }

private:
    WebEngineMeetingPage* m_host;
};

// The page is built from m_profile, so the profile must stay declared before the page in the
// class.
WebEngineMeetingPage::WebEngineMeetingPage()
    : m_profile(new QWebEngineProfile(this))
    , m_page(new Page(m_profile, this))
    , m_channel(new QWebChannel(this))
{
    auto* bridge = new DartBridge(this);
    connect(bridge, &DartBridge::posted, this, &MeetingPageHost::messagePosted);
    // The shim looks the object up as channel.objects.DartBridge, so this name must match the one
    // in the script.
    m_channel->registerObject(QStringLiteral("DartBridge"), bridge);
    m_page->setWebChannel(m_channel);

    QWebEngineScript script;
    script.setName(QStringLiteral("DartBridge"));
    script.setSourceCode(bridgeScript());
    // At document creation the shim runs before the page's own scripts, so they find
    // window.DartBridge from their first line. It has to be in the main world, since the page
    // cannot see objects of an isolated one.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);

    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The partner's video and voice start without a click.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    // Each request is answered, with a denial when grants() says no. The origin is read when the
    // request comes, so it is that of the latest load().
    connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl& origin, QWebEnginePage::Feature feature) {
            m_page->setFeaturePermission(origin, feature,
                grants(m_page->allowed, origin, feature) ? QWebEnginePage::PermissionGrantedByUser
                                                         : QWebEnginePage::PermissionDeniedByUser);
        });
    connect(m_page, &QWebEnginePage::loadFinished, this, &MeetingPageHost::loadFinished);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &MeetingPageHost::renderProcessGone);
}

// m_view is a QPointer: if a parent widget has already deleted the view, it is null here and the
// delete does nothing. Leaving the page to QObject's clean-up of children could take the profile
// first.
WebEngineMeetingPage::~WebEngineMeetingPage()
{
    // The page must go before its profile, and the view with it wherever it was placed.
    delete m_view;
    delete m_page;
}

QWebEnginePage* WebEngineMeetingPage::page() const
{
    return m_page;
}

// The view has no parent until the caller places it. If that parent deletes it, the QPointer turns
// null and the next call makes a new view on the same page, which belongs to this object and not
// to the view.
QWidget* WebEngineMeetingPage::view()
{
    if (!m_view) {
        m_view = new QWebEngineView;
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
    }
    return m_view;
}

void WebEngineMeetingPage::load(const QUrl& url)
{
    // Set before the load starts, so that the navigation check for this very URL compares it with
    // itself and not with the previous origin.
    m_page->allowed = url;
    m_page->load(url);
}

void WebEngineMeetingPage::runJavaScript(const QString& script)
{
    m_page->runJavaScript(script);
}

void WebEngineMeetingPage::afterScripts(std::function<void()> done)
{
    // Scripts run in the order they were asked for: the answer to this one comes after them all.
    m_page->runJavaScript(QStringLiteral("0"), [done = std::move(done)](const QVariant&) { done(); });
}

// Path and query do not count: two pages on port 5000 of one host match, ports 5000 and 5001 do
// not. A port left out reads as -1, so it differs from the same port written out. The test for an
// empty host refuses URLs without one, which would otherwise compare equal to each other.
bool WebEngineMeetingPage::sameOrigin(const QUrl& allowed, const QUrl& url)
{
    return allowed.isValid() && url.scheme() == allowed.scheme() && url.host() == allowed.host()
        && url.port() == allowed.port() && !url.host().isEmpty();
}

// The loaded page must itself come over http from the loopback address written as a number; the
// name "localhost" is not enough. Other features are denied even to that page.
bool WebEngineMeetingPage::grants(const QUrl& allowed, const QUrl& origin, QWebEnginePage::Feature feature)
{
    const bool media = feature == QWebEnginePage::MediaAudioCapture || feature == QWebEnginePage::MediaVideoCapture
        || feature == QWebEnginePage::MediaAudioVideoCapture;
    return media && allowed.scheme() == QLatin1String("http") && allowed.host() == QLatin1String("127.0.0.1")
        && sameOrigin(allowed, origin);
}

WebEngineMeetingPagePlugin::WebEngineMeetingPagePlugin()
    : MeetingPagePlugin(QString::fromLatin1(kChannel))
{
}

std::unique_ptr<MeetingPageHost> WebEngineMeetingPagePlugin::createHost()
{
    return std::make_unique<WebEngineMeetingPage>();
}

std::unique_ptr<MeetingPageHost> WebEngineMeetingPagePlugin::createHiddenHost()
{
    auto host = std::make_unique<WebEngineMeetingPage>();
    // Without a view a page counts as hidden, and Chromium then slows its timers and stops
    // decoding its videos. The flag holds only once the page has a renderer.
    QWebEnginePage* page = host->page();
    // The page is also the context of both connections, so they end with it and the captured
    // pointer is not used afterwards.
    const auto show = [page] { page->setVisible(true); };
    QObject::connect(page, &QWebEnginePage::loadStarted, page, show);
    QObject::connect(page, &QWebEnginePage::loadFinished, page, show);
    show();
    return host;
}
