/*
 * Chooses where a meeting page comes from and follows how long it lives. Both create methods try a
 * helper process first and fall back to the in-process engine; either way the page passes through
 * track(), which counts it and watches for its destruction. When the count returns to zero a
 * delayed release is scheduled, and a new page cancels it. m_releaseTimer is 0 whenever no release
 * is waiting.
 */
#include "host/plugins/lazy_meeting_page_plugin.h"

#include "app/platform/heap_trim.h"
#include "host/meeting_page/meeting_page_module.h"
#include "host/plugins/helper_meeting_page_host.h"
#include "packages/core/clock/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

LazyMeetingPagePlugin::LazyMeetingPagePlugin(QStringList modules, QStringList helpers, Release release)
    : MeetingPagePlugin(QString::fromLatin1(kChannel))
    , m_module(std::move(modules))
    , m_helpers(std::move(helpers))
    , m_release(std::move(release))
{
}

LazyMeetingPagePlugin::~LazyMeetingPagePlugin()
{
    if (m_releaseTimer)
        Clock::instance().cancel(m_releaseTimer);
}

// With the program in /usr/bin and a library folder of lib, the candidates for x.so are
// /usr/bin/x.so, then /usr/bin/../lib/talvio/x.so.
QStringList LazyMeetingPagePlugin::defaultCandidates(const char* fileName)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString file = QString::fromLatin1(fileName);
    return { dir + QLatin1Char('/') + file,
        dir + QStringLiteral("/../") + QStringLiteral(TALVIO_INSTALL_LIBDIR) + QStringLiteral("/talvio/") + file };
}

void LazyMeetingPagePlugin::trimHeap()
{
    // The engine runs many threads, each allocating in an arena of its own.
    HeapTrim::now();
}

MeetingPagePlugin* LazyMeetingPagePlugin::engine()
{
    // The module is tried once; a failure is logged there.
    if (!m_engine) {
        if (MeetingPageModule* module = m_module.get()) {
            m_engine = module->createPlugin();
            qDebug().noquote() << QStringLiteral("[MeetingPage] Web engine loaded");
        }
    }
    return m_engine.get();
}

// The first executable candidate wins, checked afresh for each page. Null means no helper was
// found and sends the caller on to engine().
std::unique_ptr<MeetingPageHost> LazyMeetingPagePlugin::helperHost(HelperMeetingPageHost::View view)
{
    for (const QString& helper : std::as_const(m_helpers)) {
        if (QFileInfo(helper).isExecutable())
            return track(std::make_unique<HelperMeetingPageHost>(helper, view));
    }
    return nullptr;
}

std::unique_ptr<MeetingPageHost> LazyMeetingPagePlugin::createHost()
{
    if (auto page = helperHost(HelperMeetingPageHost::View::frames))
        return page;
    MeetingPagePlugin* plugin = engine();
    return plugin ? track(plugin->createHost()) : nullptr;
}

std::unique_ptr<MeetingPageHost> LazyMeetingPagePlugin::createHiddenHost()
{
    if (auto page = helperHost(HelperMeetingPageHost::View::none))
        return page;
    MeetingPagePlugin* plugin = engine();
    return plugin ? track(plugin->createHiddenHost()) : nullptr;
}

// Two pages closing take the count from 2 to 1, which returns early, then to 0, which starts the
// 10-second timer. A page made 4 seconds later cancels that timer, and the wait starts over when
// it goes.
std::unique_ptr<MeetingPageHost> LazyMeetingPagePlugin::track(std::unique_ptr<MeetingPageHost> page)
{
    if (!page)
        return page;
    ++m_livePages;
    if (!m_pagesInUse)
        m_pagesInUse.emplace();
    if (m_releaseTimer) {
        Clock::instance().cancel(m_releaseTimer);
        m_releaseTimer = 0;
    }
    // Passing this as the context drops the connection with the plugin, so a page that outlives it
    // does not touch a dead counter.
    connect(page.get(), &QObject::destroyed, this, [this] {
        if (--m_livePages > 0)
            return;
        m_pagesInUse.reset();
        m_releaseTimer = Clock::instance().schedule(kReleaseDelayMs, this, [this] {
            // Cleared first, so neither track() nor the destructor cancels a timer that has
            // already fired.
            m_releaseTimer = 0;
            if (m_release)
                m_release();
        });
    });
    return page;
}
