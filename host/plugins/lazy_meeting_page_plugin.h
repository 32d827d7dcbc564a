#pragma once

#include "app/platform/heap_trim.h"
#include "app/platform/meeting_page_host.h"
#include "app/utils/app_module.h"
#include "host/meeting_page/meeting_page_module.h"
#include "host/plugins/helper_meeting_page_host.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The program's meeting page plugin: a user who never calls never loads the web engine, the OpenGL
// driver it wants or its helper processes. Every page runs in a helper process of its own
// (HelperMeetingPageHost), which ends with the page; a page with a view (a room's, a peep's) sends
// its frames to the app. Without the helper, pages come from the web engine's module, loaded into
// the app when the first one is asked for; it then stays, as the engine cannot start twice in one
// process. A while after the last page has gone, the heap the pages freed is handed back to the
// system. When neither helper nor module is there, no page is made (null).
class LazyMeetingPagePlugin final : public MeetingPagePlugin {
    Q_OBJECT
public:
    using Release = std::function<void()>;
    // Long enough for the engine to finish tearing a page down on its own threads.
    static constexpr qint64 kReleaseDelayMs = 10'000;

    static constexpr auto kModuleFile = "talvio-web-engine.so";
    static constexpr auto kHelperFile = "talvio-meeting-helper";

    // modules and helpers: the module's and the helper's files, tried in turn; release: what runs
    // once no page has lived for kReleaseDelayMs (by default the C library's heap trim).
    explicit LazyMeetingPagePlugin(QStringList modules = defaultCandidates(kModuleFile),
        QStringList helpers = defaultCandidates(kHelperFile), Release release = trimHeap);
    ~LazyMeetingPagePlugin() override;

    // Next to the program (the build tree), then in the installed program's library folder.
    static QStringList defaultCandidates(const char* file);
    static void trimHeap();

    std::unique_ptr<MeetingPageHost> createHost() override;
    std::unique_ptr<MeetingPageHost> createHiddenHost() override;

    bool isLoaded() const { return m_engine != nullptr; }
    int livePages() const { return m_livePages; }

private:
    MeetingPagePlugin* engine();
    std::unique_ptr<MeetingPageHost> helperHost(HelperMeetingPageHost::View view);
    std::unique_ptr<MeetingPageHost> track(std::unique_ptr<MeetingPageHost> page);

    AppModule<MeetingPageModule> m_module;
    QStringList m_helpers;
    Release m_release;
    std::unique_ptr<MeetingPagePlugin> m_engine;
    int m_livePages = 0;
    std::optional<HeapTrim::InUse> m_pagesInUse; // while a page lives
    quint64 m_releaseTimer = 0;
};
