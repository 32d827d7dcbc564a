#pragma once

#include "app/platform/platform_plugin.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QWidget;

// A web view that shows the meeting page. It loads one address and then stays on that address's
// origin: only that origin gets the camera and microphone, and every other permission, navigation
// and new window is refused. Scripts run without waiting for a result; what the page posts through
// DartBridge.postMessage arrives as messagePosted, its console lines as consoleMessage.
class MeetingPageHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The view to place in a layout. It goes when the host goes, wherever it was placed.
    virtual QWidget* view() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void runJavaScript(const QString& script) = 0;
    // Whether the view shows pictures of the page that come from elsewhere (frameShown), rather
    // than drawing the page itself.
    virtual bool drawsFrames() const { return false; }

signals:
    void loadFinished(bool ok);
    void messagePosted(const QString& message);
    void consoleMessage(const QString& text);
    // The page's renderer ended (crashed or was killed): the page runs no more scripts.
    void renderProcessGone();
    // A new picture of the page is on the view (only a host that draws frames says so).
    void frameShown();
};

// Makes a host for each room or peep that opens; a web view costs much memory, so each host is
// destroyed as soon as its room or peep closes.
class MeetingPagePlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/meeting_page";
    using PlatformPlugin::PlatformPlugin;

    virtual std::unique_ptr<MeetingPageHost> createHost() = 0;
    // A host whose page runs with no view at all (the meeting client's): the page counts as shown,
    // so its timers and media run at full speed.
    virtual std::unique_ptr<MeetingPageHost> createHiddenHost() { return createHost(); }
};
