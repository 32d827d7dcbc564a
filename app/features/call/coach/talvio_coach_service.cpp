/*
 * Runs the coach for one call at a time: it collects transcribed speech, sends it to the backend
 * on a timer while the limits allow, and passes tips, counts and errors to the room's callbacks.
 * startListening() hooks into the transcription service and starts the timer, whose ticks go
 * through checkAndRequestTip() to requestTipFromBackend(). stopListening() and forceStop() end
 * this. Most of the work is in coroutines, so after a wait the code checks that the service still
 * exists and, where it matters, that the coach was not stopped meanwhile.
 */
#include "app/features/call/coach/talvio_coach_service.h"

#include "app/core/session/user_session.h"
#include "app/services/api/coach/coach_service.h"
#include "app/services/api/coach/coach_tip_limit_exception.h"
#include "app/services/transcription_segment.h"
#include "app/services/whisper_transcription_service.h"
#include "app/utils/exception_text.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>

#include <algorithm>
#include <type_traits>

namespace {

// Counts from the backend are taken as they come, only kept far from overflow.
qint64 coachCount(qint64 count)
{
    // The bound keeps later sums such as kFreeDailyTips - count from overflowing, whatever number
    // the backend sends. Negative counts are let through, and tipsRemaining() clamps the result.
    constexpr qint64 bound = 1'000'000;
    return std::clamp(count, -bound, bound);
}

void coachLog(const QString& line)
{
    qDebug().noquote() << "[TalvioCoach]" << line;
}

// A room's callback that does nothing once the room is gone.
template <class... Args>
std::function<void(Args...)> coachRoomCallback(const QPointer<QObject>& room, std::function<void(Args...)> callback)
{
    // An unset callback stays unset instead of becoming a wrapper around nothing, so coachInvoke()
    // can still skip it.
    if (!callback)
        return {};
    return [room, callback = std::move(callback)](Args... args) {
        if (room)
            callback(args...);
    };
}

// Calls a copy, so a callback that replaces the callbacks does not destroy itself while it runs.
template <class... Args>
void coachInvoke(const std::function<void(Args...)>& slot, const std::type_identity_t<Args>&... args)
{
    if (const std::function<void(Args...)> callback = slot)
        callback(args...);
}

QCoro::Task<std::optional<QString>> coachSessionToken()
{
    std::optional<QString> token = co_await UserSession::instance().token();
    // An empty token counts as no session, so callers have a single case to test.
    if (token && token->isEmpty())
        token.reset();
    co_return token;
}

// The listening reports go out on their own, after the token is read.
QCoro::Task<> coachReportStarted(std::optional<QString> roomId)
{
    if (const std::optional<QString> token = co_await coachSessionToken())
        CoachApiService::reportListeningStarted(roomId, *token);
}

// The arguments are taken by value because the token is awaited first, and stopListening() clears
// the room id right after starting this.
QCoro::Task<> coachReportStopped(std::optional<QString> roomId, std::optional<qint64> durationSeconds)
{
    if (const std::optional<QString> token = co_await coachSessionToken())
        CoachApiService::reportListeningStopped(roomId, *token, durationSeconds);
}

} // namespace

TalvioCoachService& TalvioCoachService::instance()
{
    // Created on first use and never deleted, so it outlives the rooms that use it.
    static auto* service = new TalvioCoachService(WhisperTranscriptionService::instance());
    return *service;
}

TalvioCoachService::TalvioCoachService(WhisperTranscriptionService& transcriptionService, QObject* parent)
    : QObject(parent)
    , m_transcriptionService(transcriptionService)
{
}

TalvioCoachService::~TalvioCoachService() = default;

// Replaces all four callbacks at once, so any that the new room leaves out is unset and the
// previous room's are gone.
void TalvioCoachService::setCallbacks(QObject* room, Callbacks callbacks)
{
    const QPointer<QObject> owner = room;
    onTipReceived = coachRoomCallback(owner, std::move(callbacks.onTipReceived));
    onTipsRemainingChanged = coachRoomCallback(owner, std::move(callbacks.onTipsRemainingChanged));
    onError = coachRoomCallback(owner, std::move(callbacks.onError));
    onListeningStateChanged = coachRoomCallback(owner, std::move(callbacks.onListeningStateChanged));
}

// Gives -1 for the paid plan, meaning no limit. Otherwise the result stays between 0 and the daily
// limit: with a limit of 4, 3 used leaves 1, 6 used leaves 0 and -2 used still leaves 4.
int TalvioCoachService::tipsRemaining() const
{
    if (m_isPro)
        return -1;
    return int(std::clamp<qint64>(kFreeDailyTips - m_tipsUsedToday, 0, kFreeDailyTips));
}

bool TalvioCoachService::canRequestTip() const
{
    return m_isPro || m_tipsUsedToday < kFreeDailyTips;
}

// Loads today's usage and the plan. Failures are only logged, and the earlier values then stay in
// force.
QCoro::Task<> TalvioCoachService::initialize()
{
    QPointer<TalvioCoachService> self = this;
    try {
        const std::optional<QString> token = co_await coachSessionToken();
        if (!self)
            co_return;
        if (!token) {
            coachLog(QStringLiteral("No session, usage not loaded"));
            co_return;
        }
        const Json usage = co_await CoachApiService::getUsage(*token);
        if (!self)
            co_return;
        const JsonReader reader(usage, QStringLiteral("coach usage"));
        // Both values are read before either member is set, so an exception while reading cannot
        // leave a new count beside an old plan.
        const qint64 used = reader.optInteger("tips_used_today").value_or(0);
        const bool pro = reader.optBoolean("is_pro").value_or(false);
        m_tipsUsedToday = coachCount(used);
        m_isPro = pro;
        coachLog(QStringLiteral("Usage: %1 tips used today, pro: %2")
                     .arg(m_tipsUsedToday)
                     .arg(m_isPro ? QStringLiteral("yes") : QStringLiteral("no")));
        reportTipsRemaining(tipsRemaining());
    } catch (...) {
        coachLog(QStringLiteral("Loading the usage failed: ") + exceptionText(std::current_exception()));
    }
}

// The used count is kept, so a return to the free plan goes on from the tips already counted.
void TalvioCoachService::updateSubscriptionTier(SubscriptionTier tier)
{
    m_isPro = tier == SubscriptionTier::pro;
    reportTipsRemaining(tipsRemaining());
}

// Gives true when the coach is listening, including when it already was, in which case the running
// session keeps its room id. It gives false when no tips are left, when capture fails or when the
// coach is stopped during the start.
QCoro::Task<bool> TalvioCoachService::startListening(QString roomId)
{
    if (m_isListening)
        co_return true;
    if (!canRequestTip()) {
        reportError(QString::fromUtf8(kNoTipsLeftToStart));
        co_return false;
    }
    m_roomId = roomId;
    m_transcript.clear();
    m_listeningStartedAtMs = Clock::instance().monotonicMs();
    // Without an earlier request the minimum gap does not apply, so the first tick with enough
    // transcript may ask for a tip.
    m_lastTipRequestAtMs.reset();

    QPointer<TalvioCoachService> self = this;
    // forceStop() raises the counter even before listening has begun. If it reads 3 here and 4
    // once capture is up, the start gives up instead of turning the coach on after the call.
    const quint64 stops = m_stops;
    try {
        // The handlers are set before capture starts so that no early segment is missed. They hold
        // a guarded pointer because the transcription service is a separate object that may call
        // them later.
        m_transcriptionService.onTranscriptionSegment = [self](const TranscriptionSegment& segment) {
            if (self)
                self->handleTranscriptionSegment(segment);
        };
        m_transcriptionService.onFinalTranscription = [self](const QString& text) {
            if (self)
                self->handleFinalTranscription(text);
        };
        co_await m_transcriptionService.startDirectCapture();
        if (!self)
            co_return false;
        // Stopped while capture was starting (the call ended): the coach stays off.
        if (stops != m_stops) {
            coachLog(QStringLiteral("Stopped before listening began"));
            co_return false;
        }
        m_isListening = true;
        coachReportStarted(m_roomId);
        startTipTimer();
        coachLog(QStringLiteral("Listening"));
        reportListening(true);
        co_return true;
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        coachLog(QStringLiteral("Failed to start listening: ") + error);
        if (self)
            reportError(QStringLiteral("Failed to start listening: ") + error);
        co_return false;
    }
}

// Adds a segment's refined text to the transcript and ignores segments without any. Trimming
// removes the space put before the first piece: an empty transcript plus "hello" becomes "hello".
void TalvioCoachService::handleTranscriptionSegment(const TranscriptionSegment& segment)
{
    const QString text = segment.refinedText.value_or(QString());
    if (text.isEmpty())
        return;
    m_transcript = (m_transcript + QLatin1Char(' ') + text).trimmed();
}

// Logs only the length. The closing text enters the transcript in stopListening(), from the result
// of stopRecording().
void TalvioCoachService::handleFinalTranscription(const QString& text)
{
    coachLog(QStringLiteral("Final transcription: %1 characters").arg(text.size()));
}

void TalvioCoachService::startTipTimer()
{
    // Drops any timer still running, so that two never tick side by side.
    stopTipTimer();
    m_tipTimer = new ClockTimer(this);
    m_tipTimer->setInterval(kTipIntervalMs);
    connect(m_tipTimer, &ClockTimer::timeout, this, &TalvioCoachService::checkAndRequestTip);
    m_tipTimer->start();
}

void TalvioCoachService::stopTipTimer()
{
    if (!m_tipTimer)
        return;
    m_tipTimer->stop();
    // Deleted later rather than now, because a stop can be called from a callback that runs inside
    // this timer's own timeout.
    m_tipTimer->deleteLater();
    m_tipTimer = nullptr;
}

// Runs on every tick and asks for a tip only if the coach is on, a tip is left, the last request
// is old enough and enough has been heard. The gap counts from when a request was sent, so one
// that failed delays the next just the same.
void TalvioCoachService::checkAndRequestTip()
{
    if (!m_isListening || !canRequestTip())
        return;
    if (m_lastTipRequestAtMs && Clock::instance().monotonicMs() - *m_lastTipRequestAtMs < kMinTipGapMs)
        return;
    if (m_transcript.size() < kMinTranscriptLength)
        return;
    requestTipFromBackend();
}

QCoro::Task<> TalvioCoachService::requestTipFromBackend()
{
    QPointer<TalvioCoachService> self = this;
    try {
        const std::optional<QString> token = co_await coachSessionToken();
        if (!self)
            co_return;
        if (!token) {
            coachLog(QStringLiteral("No session, no tip requested"));
            co_return;
        }
        // The transcript leaves the machine only while the coach is on.
        if (!m_isListening)
            co_return;
        // Set only when the request is about to go out. A tick that found no session leaves it
        // alone, so the next tick can try again.
        m_lastTipRequestAtMs = Clock::instance().monotonicMs();
        coachLog(QStringLiteral("Asking for a tip (%1 characters heard)").arg(m_transcript.size()));
        // Sends everything heard since listening began, as the transcript is not cleared between
        // tips.
        const Json reply = co_await CoachApiService::getTip(m_roomId, *token, m_transcript);
        if (!self)
            co_return;
        // A reply that is not an object gets end() as a placeholder, and the next test checks for
        // that case first, so the iterator is not followed.
        const auto tipJson = reply.is_object() ? reply.find("tip") : reply.end();
        if (!reply.is_object() || tipJson == reply.end() || !tipJson->is_object()) {
            coachLog(QStringLiteral("The answer holds no tip"));
            co_return;
        }
        const CoachTip tip = CoachTip::fromJson(*tipJson);
        // The backend's remaining count wins over the local one: with a limit of 4, a remaining
        // count of 1 is stored as 3 used. Without it the tip just received is counted here. The
        // new count is reported before the tip itself.
        if (!m_isPro) {
            const JsonReader reader(reply, QStringLiteral("coach tip"));
            if (const std::optional<qint64> remaining = reader.optInteger("tips_remaining"))
                m_tipsUsedToday = kFreeDailyTips - coachCount(*remaining);
            else
                m_tipsUsedToday += 1;
            reportTipsRemaining(tipsRemaining());
        }
        coachLog(QStringLiteral("Tip received: ") + tip.type);
        coachInvoke(onTipReceived, tip);
    } catch (const CoachTipLimitException& limit) {
        if (!self)
            co_return;
        coachLog(QStringLiteral("Daily tip limit reached"));
        // The backend's count replaces the local one, but the room is told 0 whatever that count
        // says, since the refusal itself means none are left.
        m_tipsUsedToday = coachCount(limit.tipsUsedToday());
        reportTipsRemaining(0);
        reportError(QString::fromUtf8(kTipLimitReached));
    } catch (...) {
        // Other failures are logged without telling the room, and the timer goes on, so a later
        // tick can ask again.
        coachLog(QStringLiteral("Tip request failed: ") + exceptionText(std::current_exception()));
    }
}

// Ends a running session, reports its length to the backend and keeps the transcript, which the
// next start clears. m_isListening stays true until recording has stopped, but the timer ends
// first, so no new tip request is started by a tick meanwhile.
QCoro::Task<> TalvioCoachService::stopListening()
{
    if (!m_isListening) {
        coachLog(QStringLiteral("Not listening"));
        co_return;
    }
    QPointer<TalvioCoachService> self = this;
    ++m_stops;
    stopTipTimer();
    try {
        const QString finalText = co_await m_transcriptionService.stopRecording();
        if (!self)
            co_return;
        if (!finalText.isEmpty())
            m_transcript = (m_transcript + QLatin1Char(' ') + finalText).trimmed();
        std::optional<qint64> seconds;
        // Whole seconds, rounded down: 95,400 ms is reported as 95. The monotonic clock keeps
        // changes of the system time out of the result.
        if (m_listeningStartedAtMs)
            seconds = (Clock::instance().monotonicMs() - *m_listeningStartedAtMs) / 1000;
        coachReportStopped(m_roomId, seconds);
    } catch (...) {
        coachLog(QStringLiteral("Stopping failed: ") + exceptionText(std::current_exception()));
        if (!self)
            co_return;
    }
    // Also reached when stopping threw, so the coach still turns off and the room is told.
    m_isListening = false;
    m_roomId.reset();
    m_listeningStartedAtMs.reset();
    m_transcriptionService.onTranscriptionSegment = nullptr;
    m_transcriptionService.onFinalTranscription = nullptr;
    coachLog(QStringLiteral("Stopped listening"));
    reportListening(false);
}

// Stops at once when a call ends, whether or not listening had begun. Unlike stopListening() it
// drops the transcript and sends no listening report to the backend.
QCoro::Task<> TalvioCoachService::forceStop()
{
    QPointer<TalvioCoachService> self = this;
    ++m_stops;
    stopTipTimer();
    try {
        co_await m_transcriptionService.forceStop();
    } catch (...) {
        coachLog(QStringLiteral("Force stop failed: ") + exceptionText(std::current_exception()));
    }
    // A failed stop was only logged above, so the state is reset and the room told in that case
    // too.
    if (!self)
        co_return;
    m_isListening = false;
    m_transcript.clear();
    m_roomId.reset();
    m_listeningStartedAtMs.reset();
    coachLog(QStringLiteral("Force stopped"));
    reportListening(false);
}

void TalvioCoachService::reportTipsRemaining(int remaining)
{
    coachInvoke(onTipsRemainingChanged, remaining);
}

void TalvioCoachService::reportError(const QString& message)
{
    coachInvoke(onError, message);
}

void TalvioCoachService::reportListening(bool listening)
{
    coachInvoke(onListeningStateChanged, listening);
}
