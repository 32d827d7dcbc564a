#pragma once

#include "app/platform/platform_plugin.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <variant>

class VideoFrameSink;

// What the meeting client needs to join one meeting, built by the call engine from the meeting
// service's records.
struct MeetingJoinInfo {
    struct Meeting {
        QString meetingId;
        QString externalMeetingId;
        QString mediaRegion;
        QString audioHostUrl;
        QString audioFallbackUrl;
        QString signalingUrl;
        QString turnControlUrl;
        bool operator==(const Meeting&) const = default;
    };
    struct Attendee {
        QString externalUserId;
        QString attendeeId;
        // The attendee's credential: handed to the client, never logged.
        QString joinToken;
        bool operator==(const Attendee&) const = default;
    };

    Meeting meeting;
    Attendee attendee;

    bool operator==(const MeetingJoinInfo&) const = default;
};

// One attendee of the meeting as the client sees it, the local attendee included.
struct MeetingAttendee {
    QString attendeeId;
    // The user id the backend gave the attendee.
    QString externalUserId;
    bool isMuted = true;
    bool isVideoOn = false;
    // The attendee's video tile; none while it shows no video.
    std::optional<int> videoTileId;
    QDateTime joinedAt;

    bool operator==(const MeetingAttendee&) const = default;
};

// The attendees in the client's own order, one per attendee id. The order matters: the call
// picks its active speaker and its partner by it.
using MeetingAttendeeMap = QList<MeetingAttendee>;

// A data message another attendee published on the meeting's topic.
struct MeetingDataMessage {
    QString senderAttendeeId;
    QString senderExternalUserId;
    QString text;

    bool operator==(const MeetingDataMessage&) const = default;
};

// The devices a meeting joined with. A meeting joins without the camera or the microphone that the
// machine lacks: the local attendee then shows no video, or stays muted. A refused permission is
// not a missing device: the join fails.
struct MeetingDevices {
    bool camera = true;
    bool microphone = true;

    bool operator==(const MeetingDevices&) const = default;
};

// What an operation of the meeting client came to: its value, or the error the native side
// reported. Returned, never raised.
template <class T = std::monostate> class MeetingResult {
public:
    static MeetingResult ok(T value = T {}) { return MeetingResult(std::move(value), std::nullopt); }
    static MeetingResult failed(QString error) { return MeetingResult(T {}, std::move(error)); }

    bool isOk() const { return !m_error.has_value(); }
    // The value; T's default when the operation failed.
    const T& value() const { return m_value; }
    // The error's text; empty when the operation succeeded.
    QString error() const { return m_error.value_or(QString()); }

private:
    MeetingResult(T value, std::optional<QString> error)
        : m_value(std::move(value))
        , m_error(std::move(error))
    {
    }

    T m_value;
    std::optional<QString> m_error;
};

// The video-meeting client of the machine: one meeting at a time, shared by the whole app. All of
// it runs on the UI thread.
class MeetingClientPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/meeting_client";
    // The one topic that data messages travel on.
    static constexpr auto kDataTopic = "chat";

    using PlatformPlugin::PlatformPlugin;

    virtual bool isAvailable() const = 0;

    // Keeps info for the next join, makes its attendee the local one and puts it into the
    // attendee map, muted with its video off.
    virtual void configure(const MeetingJoinInfo& info) = 0;
    // Joins the configured meeting: true when joined, false when the meeting refused.
    virtual QCoro::Task<MeetingResult<bool>> join() = 0;
    // Leaves the meeting: true when there was one to leave.
    virtual QCoro::Task<MeetingResult<bool>> stop() = 0;
    // Starts the own camera when the local attendee's video is off and stops it when it is on.
    virtual QCoro::Task<MeetingResult<>> toggleLocalVideo() = 0;
    // Unmutes the local attendee when muted, mutes it otherwise.
    virtual QCoro::Task<MeetingResult<>> toggleMute() = 0;
    // The local attendee's muted flag; true when the client cannot tell.
    virtual QCoro::Task<bool> muteStatus() = 0;
    // Whether the local attendee's video is on; false when the client cannot tell.
    virtual QCoro::Task<bool> isVideoOn() = 0;
    // Publishes text on kDataTopic with no lifetime limit: true when the client sent it.
    virtual QCoro::Task<MeetingResult<bool>> sendMessage(QString text) = 0;

    // The attendee id of the last configured join; empty before one.
    virtual QString localAttendeeId() const = 0;
    // The attendees now; attendeesChanged() gives every later map whole. A subscriber reads this
    // first, then follows the signal.
    virtual MeetingAttendeeMap attendees() const = 0;
    // Whether a meeting is joined and not stopped.
    virtual bool isActive() const = 0;
    // The devices of the meeting; both present until a join or a camera toggle finds otherwise.
    virtual MeetingDevices devices() const { return {}; }

    // Sends the frames of a video tile to sink from now on; a null sink unbinds the tile. The
    // client holds no ownership and drops a sink that is destroyed.
    virtual void bindVideoTile(int tileId, VideoFrameSink* sink) = 0;

signals:
    void attendeesChanged(const MeetingAttendeeMap& attendees);
    // A message received on kDataTopic; an event may carry none.
    void messageReceived(const std::optional<MeetingDataMessage>& message);
    void devicesChanged(const MeetingDevices& devices);
    // A joined meeting ended without a stop: its connection, or what held it, is gone. The client
    // is no longer active; the call may join again.
    void meetingLost(const QString& reason);
};
