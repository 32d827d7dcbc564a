#pragma once

#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/features/connect/party_member.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ChimeService;
class ClockTimer;

// The logic of a party's lobby, without widgets: it creates or joins the party, polls its status
// every 3 s, carries the members' voices through an audio-only meeting, and lets the leader start
// the party's search and mute members. It never leaves the party on its own: only leave() does.
// The screen renders its state on changed() and carries out what its signals ask.
class PartyLobbyController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 3000;
    static constexpr qint64 kSnackBarMs = 4000;
    static constexpr qint64 kMutedByLeaderSnackBarMs = 2000;
    // The meeting settles this long before the microphone is switched off.
    static constexpr qint64 kAudioSettleMs = 500;

    // Who is asked before leaving: nobody (the leader alone, or no party at all), a member, or the
    // leader of others (leaving disbands the party).
    enum class LeaveQuestion { none, leave, disband };
    Q_ENUM(LeaveQuestion)

    // Without a party id a new party with intent is created; with one that party is joined.
    PartyLobbyController(QString intent, std::optional<QString> partyId, QObject* parent = nullptr);
    // Stops the poll and the lobby audio; never leaves the party.
    ~PartyLobbyController() override;

    // A lobby as it stands at one moment, asking the backend nothing: for previews of the screen.
    struct Preview {
        QString userId {};
        std::optional<QString> partyId {};
        std::optional<QString> shareCode {};
        bool isLeader = false;
        bool isSearching = false;
        QList<PartyMember> members {};
        QSet<QString> liveIds {};
        QSet<QString> mutedIds {};
    };

    // Reads the session, then creates or joins.
    QCoro::Task<> start();
    void showPreview(const Preview& preview);
    // The lobby is going away (replaced, closed, cleared): the poll and the audio stop.
    void stop();

    const QString& intent() const { return m_intent; }
    QString title() const;
    int maxPartySize() const;
    const QString& token() const { return m_token; }
    const QString& userId() const { return m_userId; }
    const std::optional<QString>& partyId() const { return m_partyId; }
    const std::optional<QString>& shareCode() const { return m_shareCode; }
    const std::optional<QString>& lobbyRoomId() const { return m_lobbyRoomId; }
    bool isLeader() const { return m_isLeader; }
    bool isLoading() const { return m_isLoading; }
    bool isStarting() const { return m_isStarting; }
    bool isSearching() const { return m_isSearching; }
    const QList<PartyMember>& members() const { return m_members; }
    const QSet<QString>& invitedIds() const { return m_invitedIds; }
    bool isSelfMuted() const { return m_selfMuted; }
    const QSet<QString>& liveIds() const { return m_liveIds; }
    const QSet<QString>& mutedIds() const { return m_mutedIds; }
    bool isPolling() const;
    // The lobby audio's engine while it exists.
    ChimeService* lobbyEngine() const { return m_engine; }
    // The microphone button shows while the lobby audio is connected.
    bool hasMicrophone() const;

    // Empty "Invite" places: the size limit minus the members, none when full or over.
    int freeSlots() const;
    // The invite button shows with a party that is not full.
    bool canInvite() const;
    // The member who carries the leader's star: the user's own entry when the user leads, else the
    // first member listed (the one who created the party). None when neither is in the list.
    std::optional<int> leaderIndex() const;
    bool isOwn(const PartyMember& member) const { return member.userId == m_userId; }
    // The leader may mute anyone but themselves.
    bool canMute(const PartyMember& member) const { return m_isLeader && !isOwn(member); }

    // The leader's "Start Matchmaking".
    QCoro::Task<> startMatchmaking();
    // The round microphone button.
    QCoro::Task<> toggleMicrophone();
    // The leader's choice in a member's sheet: mute true mutes the member, false unmutes them.
    QCoro::Task<> toggleMuteMember(QString memberUserId, bool mute);
    // A friend invited from the invite sheet stays invited for the lobby's life.
    void addInvited(const QString& userId);

    // What the back arrow asks first.
    LeaveQuestion leaveQuestion() const;
    // The back arrow, once answered: without a party it only closes; otherwise the audio stops,
    // the backend is told (its answer does not matter) and the lobby closes.
    QCoro::Task<> leave();

signals:
    void changed();
    void closeRequested();
    void snackBar(const QString& message, qint64 durationMs);
    // The party was matched: the waiting screen takes the lobby's place.
    void matched(const MatchmakingWaitingOptions& options);

private:
    QCoro::Task<> createParty();
    QCoro::Task<> joinExistingParty();
    void startPolling();
    QCoro::Task<> pollTick();
    QCoro::Task<> joinLobbyAudio();
    void onLobbyParticipantsChanged();
    void leaveLobbyAudio();

    QString m_intent;
    QString m_token;
    QString m_userId;
    std::optional<QString> m_partyId;
    std::optional<QString> m_shareCode;
    std::optional<QString> m_lobbyRoomId;
    bool m_isLeader = false;
    bool m_isLoading = true;
    bool m_isStarting = false;
    bool m_isSearching = false;
    bool m_stopped = false;
    QList<PartyMember> m_members;
    QSet<QString> m_invitedIds;
    bool m_selfMuted = false;
    QSet<QString> m_liveIds;
    QSet<QString> m_mutedIds;
    ClockTimer* m_pollTimer = nullptr;
    // Owned while the lobby holds it; let go (and freed once it has left) by leaveLobbyAudio.
    ChimeService* m_engine = nullptr;
    QMetaObject::Connection m_engineWatch;
};
