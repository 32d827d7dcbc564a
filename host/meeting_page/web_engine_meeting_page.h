#pragma once

#include "app/platform/meeting_page_host.h"

#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

// The meeting page in a Chromium web view (QtWebEngine) with an off-the-record profile: nothing it
// stores outlives the view. DartBridge.postMessage is there from the document's creation; what the
// page posts before the web channel is up is queued and delivered once it is.
class WebEngineMeetingPage final : public MeetingPageHost {
    Q_OBJECT
public:
    WebEngineMeetingPage();
    ~WebEngineMeetingPage() override;

    QWidget* view() override;
    void load(const QUrl& url) override;
    void runJavaScript(const QString& script) override;
    // Calls done once the page has run every script asked for so far (never when the page has
    // gone first).
    void afterScripts(std::function<void()> done);

    // Whether a page of origin may have feature, when allowed is the origin that was loaded: only
    // camera and microphone, only for that origin.
    static bool grants(const QUrl& allowed, const QUrl& origin, QWebEnginePage::Feature feature);
    // Whether the view may go to url: only to the loaded origin.
    static bool sameOrigin(const QUrl& allowed, const QUrl& url);

    QWebEnginePage* page() const;

private:
    class Page;

    QWebEngineProfile* m_profile;
    Page* m_page;
    QWebChannel* m_channel;
    QPointer<QWebEngineView> m_view;
};

// Makes a WebEngineMeetingPage for each room or peep.
class WebEngineMeetingPagePlugin final : public MeetingPagePlugin {
    Q_OBJECT
public:
    WebEngineMeetingPagePlugin();
    std::unique_ptr<MeetingPageHost> createHost() override;
    std::unique_ptr<MeetingPageHost> createHiddenHost() override;
};
