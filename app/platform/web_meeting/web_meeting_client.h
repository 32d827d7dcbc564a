#pragma once

#include "app/platform/meeting_client_plugin.h"
#include "app/utils/wire_json.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class ClockTimer;
class MeetingPageHost;
class MeetingPageServer;
class WebMeetingReplyWaiter;

// The meeting page's answer to one operation.
struct WebMeetingReply {
    bool ok = false;
    Json value;
    QString error;
    // No answer came within the operation's time.
    bool timedOut = false;
};

// The meeting client of this desktop: the meeting runs in a page of its own with the bundled
// meeting SDK, served on 127.0.0.1 to a web engine page that has no view. The page is made on the
// first configure or join and goes after stop, so no web engine page lives while no call runs. It
// plays the remote audio itself and sends the pictures of the bound video tiles, which become
// images on the frame sinks that bindVideoTile names. The meeting joins with the devices the
// machine has: without a microphone it stays muted, without a camera it shows no video. A page that
// crashes, stops answering or whose meeting ends by itself loses the meeting (meetingLost): the
// client is no longer active and the remote attendees leave the map.
class WebMeetingClient final : public MeetingClientPlugin {
    Q_OBJECT
public:
    // Makes the page; by default the registry's meeting page plugin makes a page without a view.
    using PageFactory = std::function<std::unique_ptr<MeetingPageHost>()>;

    // A meeting that has not started this long after the join was asked is taken as refused, and
    // so is every further join until the next configure or stop: a page that never starts a
    // meeting ends the call's join within this limit, not after every retry's.
    static constexpr qint64 kJoinTimeoutMs = 15'000;
    static constexpr qint64 kOperationTimeoutMs = 5'000;
    // The page is asked this often whether it still answers; a question still open at the next
    // ask means it stopped.
    static constexpr qint64 kPingIntervalMs = 5'000;

    explicit WebMeetingClient(PageFactory factory = {}, QObject* parent = nullptr);
    ~WebMeetingClient() override;

    bool isAvailable() const override { return true; }

    void configure(const MeetingJoinInfo& info) override;
    QCoro::Task<MeetingResult<bool>> join() override;
    QCoro::Task<MeetingResult<bool>> stop() override;
    QCoro::Task<MeetingResult<>> toggleLocalVideo() override;
    QCoro::Task<MeetingResult<>> toggleMute() override;
    QCoro::Task<bool> muteStatus() override;
    QCoro::Task<bool> isVideoOn() override;
    QCoro::Task<MeetingResult<bool>> sendMessage(QString text) override;

    QString localAttendeeId() const override { return m_localAttendeeId; }
    MeetingAttendeeMap attendees() const override { return m_attendees; }
    bool isActive() const override { return m_active; }
    MeetingDevices devices() const override { return m_devices; }

    void bindVideoTile(int tileId, VideoFrameSink* sink) override;

    // The page while one lives.
    MeetingPageHost* page() const { return m_page.get(); }

private:
    using Reply = WebMeetingReply;

    // Asks the page to flip the local attendee's flag and takes the state it reports.
    QCoro::Task<MeetingResult<>> toggleLocal(QString operation, bool MeetingAttendee::*flag);
    bool ensurePage();
    void dropPage(const QString& reason);
    // Runs operation with arguments in the page and waits at most timeoutMs for its reply.
    QCoro::Task<Reply> call(QString operation, Json arguments, qint64 timeoutMs);
    void settle(qint64 id, Reply reply);
    void runScript(const QString& script);
    void sendBinding(int tileId, bool bound);
    void ping();

    void onPageMessage(const QString& text);
    void onAttendee(const Json& event);
    void onVolume(const Json& event);
    void onTile(const Json& event);
    void onTileRemoved(const Json& event);
    void onData(const Json& event);
    void onFrame(const Json& event);
    void onDevices(const Json& event);
    void onConsole(const QString& text) const;
    // The meeting is lost: not active, the remote attendees gone, the page closed.
    void endAsDisconnection(const QString& reason);
    // Not active, the remote attendees gone, the own video off.
    void leaveMeeting();

    MeetingAttendee* findAttendee(const QString& attendeeId);
    MeetingAttendee* attendeeWithTile(int tileId);
    void announce();

    PageFactory m_factory;
    std::unique_ptr<MeetingPageHost> m_page;
    std::unique_ptr<MeetingPageServer> m_server;
    ClockTimer* m_watchdog = nullptr;
    bool m_ready = false;
    bool m_awaitingPing = false;
    QStringList m_queued;
    qint64 m_nextId = 1;
    std::map<qint64, std::shared_ptr<WebMeetingReplyWaiter>> m_pending;

    std::optional<MeetingJoinInfo> m_info;
    QString m_localAttendeeId;
    MeetingAttendeeMap m_attendees;
    MeetingAttendeeMap m_announced;
    bool m_active = false;
    // The last join ran out of time; cleared by configure and stop.
    bool m_joinTimedOut = false;
    MeetingDevices m_devices;
    QHash<int, QPointer<VideoFrameSink>> m_sinks;
};
