/*
 * Runs a party lobby: it creates or joins the party, polls its status, keeps the voice meeting and
 * signals what the screen should do. start() fetches token and user id first, since the service
 * calls need them; a party then starts the poll timer and the lobby audio. pollTick() turns the
 * server's status into searching, matched or disbanded and refreshes members and mutes. m_stopped,
 * set by stop(), makes coroutines that resume later give up, and a changed m_engine tells the
 * audio ones that their engine is no longer in use.
 */
#include "app/features/connect/party_lobby_controller.h"

#include "app/core/session/user_session.h"
#include "app/features/call/in_call/in_call_notice.h"
#include "app/features/connect/party_intent.h"
#include "app/features/connect/party_ping.h"
#include "app/services/api/party_service.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/call/chime_service.h"
#include "app/utils/exception_text.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>

namespace {

void partyLobbyLog(const QString& line)
{
    qDebug().noquote() << "[PartyLobby]" << line;
}

// A missing key and a null value both give nullopt, so callers can tell "not sent" from an actual
// text.
std::optional<QString> lobbyText(const Json& answer, const char* key)
{
    const Json value = WireJson::valueOr(answer, key, nullptr);
    if (value.is_null())
        return std::nullopt;
    return WireJson::text(value);
}

// Leaves the meeting, then lets the engine go; it outlives the lobby until it has left.
QCoro::Task<> leaveAndRelease(QPointer<ChimeService> engine)
{
    if (!engine)
        co_return;
    // The engine is a child of the controller, which would delete it in its own destruction while
    // the meeting is still being left. Without a parent it lives until deleteLater() below.
    engine->setParent(nullptr);
    co_await engine->leaveRoom();
    // The engine may have been deleted during the wait, and the QPointer is then null.
    if (engine) {
        engine->dispose();
        engine->deleteLater();
    }
}

} // namespace

PartyLobbyController::PartyLobbyController(QString intent, std::optional<QString> partyId, QObject* parent)
    : QObject(parent)
    , m_intent(std::move(intent))
    , m_partyId(std::move(partyId))
    , m_pollTimer(new ClockTimer(this))
{
    // Only the interval is set here; polling starts once a party has been created or joined.
    m_pollTimer->setInterval(kPollMs);
    connect(m_pollTimer, &ClockTimer::timeout, this, [this] { pollTick(); });
}

PartyLobbyController::~PartyLobbyController()
{
    stop();
}

QString PartyLobbyController::title() const
{
    return PartyIntent::title(m_intent);
}

int PartyLobbyController::maxPartySize() const
{
    return PartyIntent::maxPartySize(m_intent);
}

bool PartyLobbyController::isPolling() const
{
    return m_pollTimer->isActive();
}

bool PartyLobbyController::hasMicrophone() const
{
    return m_engine && m_engine->isConnected();
}

int PartyLobbyController::freeSlots() const
{
    // A list longer than the limit gives 0, not a negative count: with room for 4 and 5 members, 4
    // - 5 = -1 becomes 0.
    return std::max(0, maxPartySize() - int(m_members.size()));
}

bool PartyLobbyController::canInvite() const
{
    return m_partyId.has_value() && m_members.size() < maxPartySize();
}

std::optional<int> PartyLobbyController::leaderIndex() const
{
    // A leader looks for their own row, wherever it stands, and gets nullopt when it is not in the
    // list. For anyone else the first row is taken as the leader's.
    if (m_isLeader) {
        for (int i = 0; i < m_members.size(); ++i) {
            if (isOwn(m_members[i]))
                return i;
        }
        return std::nullopt;
    }
    return m_members.isEmpty() ? std::nullopt : std::optional(0);
}

QCoro::Task<> PartyLobbyController::start()
{
    QPointer<PartyLobbyController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    // Nothing of this object is touched between the two waits, so one check after both is enough.
    if (!self || m_stopped)
        co_return;
    if (!token || token->isEmpty()) {
        emit closeRequested();
        co_return;
    }
    m_token = *token;
    m_userId = userId.value_or(QString());
    // An id given to the constructor means joining that party; without one a new party is created.
    if (m_partyId)
        co_await joinExistingParty();
    else
        co_await createParty();
}

void PartyLobbyController::showPreview(const Preview& preview)
{
    // Marks the lobby as stopped, so an answer still on its way cannot overwrite the preview.
    m_stopped = true;
    m_isLoading = false;
    m_userId = preview.userId;
    m_partyId = preview.partyId;
    m_shareCode = preview.shareCode;
    m_isLeader = preview.isLeader;
    m_isSearching = preview.isSearching;
    m_members = preview.members;
    m_liveIds = preview.liveIds;
    m_mutedIds = preview.mutedIds;
    emit changed();
}

void PartyLobbyController::stop()
{
    // Set before the rest, so that a coroutine resuming from here on drops its result. Running
    // stop() again, as the destructor does after leave(), finds no engine and leaves nothing
    // twice.
    m_stopped = true;
    m_pollTimer->stop();
    leaveLobbyAudio();
}

QCoro::Task<> PartyLobbyController::createParty()
{
    QPointer<PartyLobbyController> self(this);
    const std::optional<Json> answer = co_await PartyService::createParty(m_intent, m_token);
    if (!self || m_stopped)
        co_return;
    m_isLoading = false;
    if (!answer) {
        // The lobby stays, without a party: the back arrow closes it.
        emit changed();
        co_return;
    }
    m_partyId = lobbyText(*answer, "party_id");
    m_shareCode = lobbyText(*answer, "share_code");
    m_lobbyRoomId = lobbyText(*answer, "lobby_room_id");
    m_isLeader = true;
    if (auto members = PartyMember::listFromJson(*answer, "members"))
        m_members = *members;
    emit changed();
    startPolling();
    joinLobbyAudio();
}

QCoro::Task<> PartyLobbyController::joinExistingParty()
{
    QPointer<PartyLobbyController> self(this);
    const std::optional<Json> answer = co_await PartyService::joinParty(*m_partyId, m_token);
    if (!self || m_stopped)
        co_return;
    // Unlike a failed creation, a failed join closes the lobby.
    if (!answer) {
        emit closeRequested();
        co_return;
    }
    m_lobbyRoomId = lobbyText(*answer, "lobby_room_id");
    const Json leader = WireJson::valueOr(*answer, "is_leader", nullptr);
    // Only a JSON true makes a leader; a missing value, a string or a number counts as false.
    m_isLeader = leader.is_boolean() && leader.get<bool>();
    m_isLoading = false;
    if (auto members = PartyMember::listFromJson(*answer, "members"))
        m_members = *members;
    // The join answer carries no share code: the first status poll brings it.
    emit changed();
    startPolling();
    joinLobbyAudio();
}

void PartyLobbyController::startPolling()
{
    m_pollTimer->stop();
    m_pollTimer->start();
}

QCoro::Task<> PartyLobbyController::pollTick()
{
    if (!m_partyId || m_token.isEmpty())
        co_return;
    QPointer<PartyLobbyController> self(this);
    const std::optional<Json> answer = co_await PartyService::getPartyStatus(*m_partyId, m_token);
    // A failed poll changes nothing and leaves the timer running, so the next tick asks again.
    if (!self || m_stopped || !answer)
        co_return;
    const QString status = WireJson::textOr(*answer, { "status" }, {});

    if (status == QLatin1String("matched")) {
        // Polling ends and leaving the lobby's meeting begins before matched goes out with the
        // details of the new room.
        m_pollTimer->stop();
        leaveLobbyAudio();
        const std::optional<qint64> total
            = WireJson::wholeNumber(WireJson::valueOr(*answer, "total_participants", nullptr));
        MatchmakingWaitingOptions options;
        options.token = m_token;
        options.partyId = m_partyId;
        options.partyIntent = m_intent;
        // The server's total counts when it is a whole number, otherwise the members known here:
        // no total and 3 members give 3.
        options.groupSize = total ? int(*total) : int(m_members.size());
        options.roomId = lobbyText(*answer, "room_id");
        emit matched(options);
        co_return;
    }
    // Back to "lobby" during a search means that the search ended without a match.
    if (status == QLatin1String("lobby") && m_isSearching) {
        m_isSearching = false;
        emit changed();
        emit snackBar(QStringLiteral("Match didn't go through. Ready to search again!"), kSnackBarMs);
    }
    // This is how members who did not press start learn of the search. The flag is set before the
    // sound is awaited, so a poll arriving meanwhile does not play it again.
    if (status == QLatin1String("queued") && !m_isSearching) {
        m_isSearching = true;
        emit changed();
        co_await PartyPing::play();
        if (!self || m_stopped)
            co_return;
    }
    if (status == QLatin1String("disbanded")) {
        m_pollTimer->stop();
        leaveLobbyAudio();
        emit snackBar(QStringLiteral("Party has been disbanded"), kSnackBarMs);
        emit closeRequested();
        co_return;
    }
    // Without a member list the rest of the answer is skipped too, and the share code and mutes
    // stay as they were.
    const std::optional<QList<PartyMember>> members = PartyMember::listFromJson(*answer, "members");
    if (!members)
        co_return;
    // Built anew from each answer, so an id that is gone from the list, or a missing list, lifts
    // the mute here.
    QSet<QString> muted;
    const Json mutedList = WireJson::valueOr(*answer, "muted_members", nullptr);
    if (mutedList.is_array()) {
        for (const Json& id : mutedList)
            muted.insert(WireJson::text(id));
    }
    m_members = *members;
    if (const std::optional<QString> code = lobbyText(*answer, "share_code"))
        m_shareCode = code;
    m_mutedIds = muted;
    // Muted by the leader: a live microphone goes off. Unmuting later leaves it to the member.
    if (m_mutedIds.contains(m_userId) && m_engine && m_engine->isAudioEnabled()) {
        QPointer<ChimeService> engine = m_engine;
        // Set before the wait: a click on the microphone meanwhile meets the refusal in
        // toggleMicrophone() instead of toggling a second time.
        m_selfMuted = true;
        emit changed();
        co_await engine->toggleAudio();
        if (!self || m_stopped)
            co_return;
    }
    emit changed();
}

QCoro::Task<> PartyLobbyController::joinLobbyAudio()
{
    // Without a room id the lobby goes on without voice.
    if (!m_lobbyRoomId || m_token.isEmpty())
        co_return;
    QPointer<PartyLobbyController> self(this);
    try {
        const std::optional<ChimeCredentials> credentials = co_await VideoChatApi::joinRoom(*m_lobbyRoomId, m_token);
        if (!self || m_stopped || !credentials)
            co_return;
        auto* created = new ChimeService(this);
        // Stored before joining, so that leaveLobbyAudio() can find and release an engine that is
        // still connecting. The checks after the waits compare against m_engine to notice this.
        m_engine = created;
        QPointer<ChimeService> engine = created;
        const bool joined = co_await engine->joinRoom(*credentials, *m_lobbyRoomId);
        if (!self || m_stopped || !joined || !engine || m_engine != engine)
            co_return;
        // The lobby is for voices only.
        if (engine->isVideoEnabled())
            co_await engine->toggleVideo();
        co_await Clock::delay(kAudioSettleMs);
        if (!self || m_stopped || !engine || m_engine != engine)
            co_return;
        // Everyone comes in with the microphone off and switches it on when ready to talk.
        if (engine->isAudioEnabled())
            co_await engine->toggleAudio();
        if (!self || m_stopped || !engine || m_engine != engine)
            co_return;
        // Connected only after camera and microphone have been dealt with. Changes before this
        // point went unheard, so the handler is called once by hand below.
        m_engineWatch
            = connect(engine, &ChimeService::changed, this, &PartyLobbyController::onLobbyParticipantsChanged);
        // Read back from the engine rather than assumed, as a toggle need not have taken effect.
        m_selfMuted = !engine->isAudioEnabled();
        onLobbyParticipantsChanged();
        emit changed();
    } catch (...) {
        // Uses no member, since the controller may be gone when an exception arrives. The lobby
        // stays open without voice.
        partyLobbyLog(QStringLiteral("Lobby audio join failed: ") + exceptionText(std::current_exception()));
    }
}

void PartyLobbyController::onLobbyParticipantsChanged()
{
    if (!m_engine || m_stopped)
        return;
    QSet<QString> live;
    for (const ParticipantInfo& participant : m_engine->participantInfo()) {
        if (!participant.isMuted)
            live.insert(participant.externalUserId);
    }
    // The engine also signals changes that leave the set of open microphones as it was; those are
    // not passed on.
    if (live != m_liveIds) {
        m_liveIds = live;
        emit changed();
    }
}

void PartyLobbyController::leaveLobbyAudio()
{
    // Cut first, so that nothing the engine reports while leaving reaches the lobby.
    if (m_engineWatch)
        disconnect(m_engineWatch);
    m_engineWatch = {};
    if (!m_engine)
        return;
    QPointer<ChimeService> engine = m_engine;
    // Cleared before leaving starts, which makes waiting audio coroutines see a different engine
    // and stop.
    m_engine = nullptr;
    // A QCoro task runs at once up to its first wait, so the engine has lost its parent when this
    // returns. The destructor relies on that, because Qt deletes the children right after it.
    leaveAndRelease(engine);
}

QCoro::Task<> PartyLobbyController::startMatchmaking()
{
    // m_isStarting turns away a second press while the first request is running.
    if (!m_partyId || m_token.isEmpty() || !m_isLeader || m_isStarting)
        co_return;
    QPointer<PartyLobbyController> self(this);
    m_isStarting = true;
    emit changed();
    const std::optional<Json> answer = co_await PartyService::startPartyMatchmaking(*m_partyId, m_token);
    if (!self || m_stopped)
        co_return;
    // Cleared before the answer is looked at, so the leader can try again after a failure.
    m_isStarting = false;
    emit changed();
    if (!answer)
        co_return;
    co_await PartyPing::play();
    if (!self || m_stopped)
        co_return;
    m_isSearching = true;
    emit changed();
}

QCoro::Task<> PartyLobbyController::toggleMicrophone()
{
    // Refuses only to switch on. A member on the muted list whose microphone is still live gets
    // past this and can switch it off.
    if (m_selfMuted && m_mutedIds.contains(m_userId)) {
        emit snackBar(QStringLiteral("You have been muted by the party leader"), kMutedByLeaderSnackBarMs);
        co_return;
    }
    if (!m_engine)
        co_return;
    QPointer<PartyLobbyController> self(this);
    QPointer<ChimeService> engine = m_engine;
    co_await engine->toggleAudio();
    // m_stopped needs no check of its own, since stop() clears m_engine and the comparison then
    // fails.
    if (!self || !engine || m_engine != engine)
        co_return;
    m_selfMuted = !engine->isAudioEnabled();
    emit changed();
    // A machine without a microphone listens only: the engine stays muted, and the user learns why.
    if (m_selfMuted && !engine->isMicrophoneAvailable())
        emit snackBar(QString::fromLatin1(InCallNotice::kNoMicrophone), kMutedByLeaderSnackBarMs);
}

QCoro::Task<> PartyLobbyController::toggleMuteMember(QString memberUserId, bool mute)
{
    if (!m_partyId || m_token.isEmpty())
        co_return;
    QPointer<PartyLobbyController> self(this);
    const bool done = co_await PartyService::muteMember(memberUserId, mute, *m_partyId, m_token);
    // The set changes only once the service has accepted, and the next poll with a member list
    // replaces it with the server's.
    if (!self || m_stopped || !done)
        co_return;
    if (mute)
        m_mutedIds.insert(memberUserId);
    else
        m_mutedIds.remove(memberUserId);
    emit changed();
}

void PartyLobbyController::addInvited(const QString& userId)
{
    m_invitedIds.insert(userId);
}

PartyLobbyController::LeaveQuestion PartyLobbyController::leaveQuestion() const
{
    if (!m_partyId)
        return LeaveQuestion::none;
    // A leader alone, or with an empty list, is not asked, as nobody else is affected. With 3
    // members the question is disband.
    if (m_isLeader)
        return m_members.size() <= 1 ? LeaveQuestion::none : LeaveQuestion::disband;
    return LeaveQuestion::leave;
}

QCoro::Task<> PartyLobbyController::leave()
{
    if (!m_partyId) {
        emit closeRequested();
        co_return;
    }
    QPointer<PartyLobbyController> self(this);
    // Nothing of the lobby goes on while it is left: no poll, and no audio joining late.
    stop();
    co_await PartyService::leaveParty(*m_partyId, m_token);
    // Only self is checked, because m_stopped was set by the stop() above. The lobby closes
    // whether or not the service call succeeded.
    if (self)
        emit closeRequested();
}
