#pragma once

#include "app/platform/meeting_client_plugin.h"

#include <QHash>
#include <QStringList>

#include <deque>

// The meeting client for tests, scripted by the test: how each join attempt ends, how long the
// client takes to answer, remote attendees coming and going with their tiles, messages delivered
// (or empty events), and maps sent whenever the test likes. It records what the app asked of it.
// Delays run on the clock seam.
class FakeMeetingClient final : public MeetingClientPlugin {
    Q_OBJECT
public:
    struct JoinOutcome {
        enum Kind { joined, refused, error };
        Kind kind = joined;
        QString errorText = QStringLiteral("native join failed");
        // Time the client takes to answer this attempt.
        qint64 delayMs = 0;
    };

    explicit FakeMeetingClient(QObject* parent = nullptr);

    // ---- script ----

    // Answers of the next join attempts, one each; attempts beyond them join.
    std::deque<JoinOutcome> joinOutcomes;
    // The next stops take this long each, then answer; an error text makes them fail.
    qint64 stopDelayMs = 0;
    std::optional<QString> stopError;
    // The next toggles take this long each; an error text makes them fail without a change.
    qint64 toggleDelayMs = 0;
    std::optional<QString> toggleVideoError;
    std::optional<QString> toggleMuteError;
    // What the client reports in place of the local attendee's own flags (none: the flags).
    std::optional<bool> reportedVideoOn;
    std::optional<bool> reportedMuted;
    // The answer to sendMessage; an error text makes it fail.
    bool sendAnswer = true;
    std::optional<QString> sendError;

    // Puts an attendee at the end of the map (or updates it in place) and announces the map.
    void putAttendee(const MeetingAttendee& attendee);
    void removeAttendee(const QString& attendeeId);
    // Announces map without making it the client's own: a late event of an earlier meeting.
    void announce(const MeetingAttendeeMap& map);
    // A message from another attendee, or an event that carries none.
    void deliver(const MeetingDataMessage& message);
    void deliverEmpty();
    // The devices the meeting has from now on, announced.
    void setDevices(const MeetingDevices& devices);
    // The meeting is lost as a crashed page loses it: no longer active, the loss announced, then
    // the remote attendees gone from the map.
    void loseMeeting(const QString& reason = QStringLiteral("The meeting page crashed"));
    // The local attendee as the client holds it; none before configure().
    std::optional<MeetingAttendee> localAttendee() const;

    // ---- record ----

    QList<MeetingJoinInfo> configured;
    // The clock's monotonic time of every join attempt and every stop.
    QList<qint64> joinTimes;
    QList<qint64> stopTimes;
    QStringList sentMessages;
    int toggleVideoCount = 0;
    int toggleMuteCount = 0;
    // The sink each tile is bound to; only compared, never used (the fake makes no frames).
    QHash<int, VideoFrameSink*> boundTiles;

    // ---- the client ----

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

private:
    MeetingAttendee* findAttendee(const QString& attendeeId);

    QString m_localAttendeeId;
    MeetingAttendeeMap m_attendees;
    bool m_active = false;
    MeetingDevices m_devices;
    int m_nextTileId = 1;
};
