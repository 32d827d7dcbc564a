#pragma once

#include "app/platform/meeting_page_host.h"

#include <QStringList>

#include <functional>
#include <memory>

class QPluginLoader;

// The program's meeting page plugin. The web engine lives in a module of its own, loaded when the
// first room, peep or meeting client asks for a page: a user who never calls never loads the
// engine, the OpenGL driver it wants or its helper processes. Once loaded the module stays, as the
// engine cannot start twice in one process. When no module loads, no page is made (null).
// A while after the last page has gone, the heap the pages freed is handed back to the system.
class LazyMeetingPagePlugin final : public MeetingPagePlugin {
    Q_OBJECT
public:
    using Release = std::function<void()>;
    // Long enough for the engine to finish tearing a page down on its own threads.
    static constexpr qint64 kReleaseDelayMs = 10'000;

    // candidates: the module's files, tried in turn; release: what runs once no page has lived for
    // kReleaseDelayMs (by default the C library's heap trim).
    explicit LazyMeetingPagePlugin(QStringList candidates = defaultCandidates(), Release release = trimHeap);
    ~LazyMeetingPagePlugin() override;

    // Next to the program (the build tree), then in the installed program's library folder.
    static QStringList defaultCandidates();
    static void trimHeap();

    std::unique_ptr<MeetingPageHost> createHost() override;
    std::unique_ptr<MeetingPageHost> createHiddenHost() override;

    bool isLoaded() const { return m_engine != nullptr; }
    int livePages() const { return m_livePages; }

private:
    MeetingPagePlugin* engine();
    std::unique_ptr<MeetingPageHost> track(std::unique_ptr<MeetingPageHost> page);

    QStringList m_candidates;
    Release m_release;
    std::unique_ptr<QPluginLoader> m_loader;
    std::unique_ptr<MeetingPagePlugin> m_engine;
    bool m_failed = false;
    int m_livePages = 0;
    quint64 m_releaseTimer = 0;
};
