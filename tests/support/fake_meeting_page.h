#pragma once

#include "app/platform/meeting_page_host.h"
#include "app/platform/plugin_registry.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

// A meeting page host for tests: records what it loads and runs; the test posts the page's
// messages and finishes the load.
class FakeMeetingPageHost final : public MeetingPageHost {
    Q_OBJECT
public:
    QList<QUrl> loads;
    QStringList scripts;
    // The view shows frames the test sends (frameShown), as the meeting helper's does.
    bool framesDrawn = false;
    // Also told of each script, for a test that outlives the host.
    std::function<void(const QString&)> onScript;

    ~FakeMeetingPageHost() override { delete m_view; }

    QWidget* view() override
    {
        if (!m_view)
            m_view = new QWidget;
        return m_view;
    }
    void load(const QUrl& url) override { loads << url; }
    bool drawsFrames() const override { return framesDrawn; }
    void runJavaScript(const QString& script) override
    {
        scripts << script;
        if (onScript)
            onScript(script);
    }

    void post(const QString& message) { emit messagePosted(message); }
    void finishLoad(bool ok = true) { emit loadFinished(ok); }

private:
    QPointer<QWidget> m_view;
};

// Makes FakeMeetingPageHosts and keeps track of the living ones.
class FakeMeetingPagePlugin final : public MeetingPagePlugin {
    Q_OBJECT
public:
    FakeMeetingPagePlugin()
        : MeetingPagePlugin(QString::fromLatin1(kChannel))
    {
    }

    static FakeMeetingPagePlugin* install()
    {
        auto plugin = std::make_unique<FakeMeetingPagePlugin>();
        FakeMeetingPagePlugin* raw = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        return raw;
    }

    int created = 0;
    // The host made last, while it lives.
    QPointer<FakeMeetingPageHost> host;

    std::unique_ptr<MeetingPageHost> createHost() override
    {
        ++created;
        auto made = std::make_unique<FakeMeetingPageHost>();
        host = made.get();
        return made;
    }
};
