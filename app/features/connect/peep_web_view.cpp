/*
 * Joins a video meeting inside a web view and reports whether it began. start() puts a local
 * server and a page in place, then waits on an outcome held in m_outcome; the page's messages, a
 * timer, the loss of its process, a newer start or destruction settle that outcome through
 * complete(). The join script is sent by connectPage(), either on the page's "ready" message or on
 * a fallback timer after loading. m_sessionActive follows the page's reports from then on, and
 * changed() tells the owner to look again.
 */
#include "app/features/connect/peep_web_view.h"

#include "app/models/chime_credentials.h"
#include "app/platform/meeting_page_host.h"
#include "app/platform/plugin_registry.h"
#include "app/services/call/meeting_page.h"
#include "app/services/call/meeting_page_script.h"
#include "app/services/call/meeting_page_server.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QPointer>

PeepWebView::PeepWebView(QObject* parent)
    : QObject(parent)
    , m_completionTimer(new ClockTimer(this))
{
    m_completionTimer->setSingleShot(true);
    m_completionTimer->setInterval(kCompletionMs);
    connect(m_completionTimer, &ClockTimer::timeout, this, [this] { complete(false); });
}

PeepWebView::~PeepWebView()
{
    // Whoever awaits the start hears that it failed.
    complete(false);
    forgetPage();
}

void PeepWebView::forgetPage()
{
    // The view goes before the server it shows.
    m_page.reset();
    m_server.reset();
}

QCoro::Task<bool> PeepWebView::start(Json credentials, bool publishVideo)
{
    if (m_sessionActive) {
        if (m_page)
            m_page->runJavaScript(QStringLiteral("leaveMeeting()"));
        m_sessionActive = false;
        m_server.reset();
    }
    // A start still waiting gives way to this one.
    complete(false);
    m_credentials = std::move(credentials);
    m_publishVideo = publishVideo;
    m_ready = false;
    // The local copy and the one in m_outcome share one result. The coroutine waits on its own
    // copy because complete() empties the member, and the member dies with the object.
    const Completion outcome;
    m_outcome = outcome;
    // The clock runs from here, so the 15 seconds cover making the page, loading it and joining.
    m_completionTimer->start();

    auto* plugin = PluginRegistry::instance().find<MeetingPagePlugin>();
    const MeetingPage::Loaded& loaded = MeetingPage::load();
    forgetPage();
    // The plugin makes no page when the web engine cannot be loaded.
    if (plugin && loaded.page)
        m_page = plugin->createHost();
    if (!m_page) {
        qDebug().noquote() << QStringLiteral("Peep: web view unavailable: ")
                + (plugin && !loaded.page ? loaded.error : QStringLiteral("no web view on this system"));
        complete(false);
        co_return false;
    }
    connect(m_page.get(), &MeetingPageHost::messagePosted, this, &PeepWebView::onMessage);
    connect(m_page.get(), &MeetingPageHost::loadFinished, this, &PeepWebView::onPageLoaded);
    connect(m_page.get(), &MeetingPageHost::consoleMessage, this, [this](const QString& text) {
        qDebug().noquote() << QStringLiteral("[ChimeWV] ") + MeetingPage::consoleLine(text, m_joinToken);
    });
    connect(m_page.get(), &MeetingPageHost::renderProcessGone, this, &PeepWebView::onPageLost);
    emit changed();

    // A host was created only if loaded.page was set, so it can be dereferenced here.
    m_server = std::make_unique<MeetingPageServer>(*loaded.page, MeetingPage::serviceConnectSource());
    const quint16 port = m_server->listen();
    if (port == 0) {
        m_server.reset();
        complete(false);
        co_return false;
    }
    m_page->load(m_server->pageUrl(QStringLiteral("peep.html")));

    // The outcome outlives the view: a view that goes first fails the start.
    const QString failure = co_await outcome;
    co_return failure.isEmpty();
}

void PeepWebView::complete(bool success)
{
    // The first caller settles the start and later ones do nothing, so a timeout after a reported
    // join has no effect.
    if (!m_outcome)
        return;
    m_completionTimer->stop();
    // The member is emptied before the outcome is delivered, so code that resumes and calls back
    // in finds no start pending.
    std::exchange(m_outcome, std::nullopt)->complete(success ? QString() : QStringLiteral("failed"));
}

void PeepWebView::onPageLoaded()
{
    // "ready" can arrive before the load is reported finished, and then no fallback is needed.
    if (m_ready || !m_outcome)
        return;
    // Both conditions are tested again on expiry: within the 2000 ms the page may have reported
    // ready, or the start may have been settled.
    ClockTimer::singleShot(kReadyFallbackMs, m_page.get(), [this] {
        if (!m_ready && m_outcome)
            connectPage();
    });
}

void PeepWebView::onPageLost()
{
    // The page's process is gone: a meeting that was starting failed, one that ran is lost, and
    // the last picture goes with the page.
    qDebug().noquote() << QStringLiteral("Peep: the page stopped");
    // Cleared before the outcome is delivered, so whoever resumes no longer sees a running
    // meeting.
    const bool running = std::exchange(m_sessionActive, false);
    complete(false);
    // Not while the page is still telling its news.
    QMetaObject::invokeMethod(
        this,
        [this, host = m_page.get()] {
            // A new start may have replaced the page before this queued call runs; the pointer is
            // only compared, and a different page is kept.
            if (m_page.get() == host)
                forgetPage();
            emit changed();
        },
        Qt::QueuedConnection);
    if (running)
        emit changed();
}

void PeepWebView::connectPage()
{
    if (!m_page)
        return;
    try {
        const ChimeCredentials credentials = ChimeCredentials::fromJson(m_credentials);
        // Stored before the script runs, so the console lines of the join itself already have the
        // token cut out.
        m_joinToken = credentials.attendee.joinToken;
        m_page->runJavaScript(MeetingPageScript::initPeepMeeting(credentials, m_publishVideo));
    } catch (const JsonFormatError& error) {
        qDebug().noquote() << QStringLiteral("Peep: unreadable credentials: ") + error.message();
        // Credentials that cannot be read fail the start at once instead of letting it run into
        // the timeout.
        complete(false);
    }
}

void PeepWebView::onMessage(const QString& message)
{
    const std::optional<Json> json = WireJson::tryParse(message.toUtf8());
    if (!json || !json->is_object() || !json->contains("event") || !(*json)["event"].is_string()) {
        qDebug().noquote() << QStringLiteral("Peep: unreadable page message");
        return;
    }
    const std::string event = (*json)["event"].get<std::string>();
    // A key that is missing or not a boolean counts as false, so an "initResult" without "success"
    // is a failed join.
    const auto isTrue = [&json](const char* key) {
        return json->contains(key) && (*json)[key].is_boolean() && (*json)[key].get<bool>();
    };
    if (event == "ready") {
        m_ready = true;
        connectPage();
    } else if (event == "initResult") {
        if (isTrue("success")) {
            // Set before complete(true), so the code awaiting start() already finds the session
            // active.
            m_sessionActive = true;
            emit changed();
            complete(true);
        } else {
            qDebug().noquote() << QStringLiteral("Peep: join failed: ")
                    + QString::fromStdString((*json).value("error", Json()).dump());
            complete(false);
        }
    } else if (event == "tileUpdate") {
        emit changed();
    } else if (event == "connected" && !isTrue("value") && m_sessionActive) {
        m_sessionActive = false;
        emit changed();
    }
}

QCoro::Task<> PeepWebView::disconnect()
{
    if (!m_sessionActive)
        co_return;
    // The object may be destroyed during the delay, so members are touched afterwards only if this
    // pointer still holds.
    QPointer<PeepWebView> self(this);
    if (m_page)
        m_page->runJavaScript(QStringLiteral("leaveMeeting()"));
    co_await Clock::delay(kLeaveSettleMs);
    if (!self)
        co_return;
    m_sessionActive = false;
    forgetPage();
    emit changed();
}
