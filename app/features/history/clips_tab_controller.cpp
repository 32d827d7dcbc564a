/*
 * Loads a call's clips, derives one state from them and keeps reloading while that state can still
 * change. Each answer goes through resolveState, which arms a single-shot timer if there is more
 * to wait for; the timer's firing loads again until the clips settle or the poll budget runs out.
 * The user's id arrives separately and affects only who sees the consent buttons. The asynchronous
 * methods can outlast the object, so they check a guarded pointer after each wait before touching
 * members.
 */
#include "app/features/history/clips_tab_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/results/conversation_tab.h"
#include "app/models/clip_render_state.h"
#include "app/services/api/clip_service.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>

ClipsTabController::ClipsTabController(VideoRoom room, QString partnerUserId, QObject* parent)
    : QObject(parent)
    , room(std::move(room))
    , partnerUserId(std::move(partnerUserId))
    , m_pollTimer(new ClockTimer(this))
{
    // Single-shot, so the next wait begins only once an answer has been resolved, and a slow load
    // is not overtaken by further polls.
    m_pollTimer->setSingleShot(true);
    connect(m_pollTimer, &ClockTimer::timeout, this, &ClipsTabController::onPollTimer);
}

void ClipsTabController::start()
{
    loadCurrentUserId();
    loadClips();
}

QCoro::Task<> ClipsTabController::loadCurrentUserId()
{
    QPointer<ClipsTabController> self(this);
    const std::optional<QString> id = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    m_currentUserId = id;
    // The clips may already be on screen by now; this signal makes the view ask showsConsent
    // again.
    emit changed();
}

QString ClipsTabController::errorMessage() const
{
    return m_errorMessage.value_or(QStringLiteral("Failed to load clips"));
}

QString ClipsTabController::stateName(State state)
{
    switch (state) {
    case State::loading:
        return QStringLiteral("loading");
    case State::generating:
        return QStringLiteral("generating");
    case State::rendering:
        return QStringLiteral("rendering");
    case State::ready:
        return QStringLiteral("ready");
    case State::none:
        return QStringLiteral("none");
    case State::error:
        return QStringLiteral("error");
    }
    return {};
}

void ClipsTabController::present(State state, QList<ClipItem> clips, std::optional<QString> currentUserId)
{
    // Stopped first, so that a waiting poll does not load over the state given here.
    cancelPolling();
    m_clips = std::move(clips);
    m_currentUserId = std::move(currentUserId);
    setState(state);
}

// Signals even when the state stays the same. A poll that goes from rendering to rendering may
// bring changed clips, and the view rebuilds only on this signal.
void ClipsTabController::setState(State state)
{
    m_state = state;
    emit changed();
}

QCoro::Task<> ClipsTabController::loadClips()
{
    QPointer<ClipsTabController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    // Only an error gives way to the loading state. A poll while generating or rendering leaves
    // the present content up until the answer comes.
    if (m_state == State::error)
        setState(State::loading);
    try {
        const ApiResponse<QList<ClipItem>> answer
            = co_await ClipService::instance().getClipsForRoom(room.roomId, *token);
        if (!self)
            co_return;
        if (answer.success() && answer.data()) {
            m_clips = *answer.data();
            // Comes before the tracking call, which reports the state worked out here.
            resolveState();
            MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_clips_loaded"),
                QVariantMap { { QStringLiteral("room_id"), room.roomId },
                    { QStringLiteral("clip_count"), int(m_clips.size()) },
                    { QStringLiteral("state"), stateName(m_state) } });
            co_return;
        }
        // Also reached by a success without data. Neither this path nor the exception below
        // schedules another poll.
        const QString error = answer.error().value_or(QStringLiteral("Unknown error"));
        m_errorMessage = error;
        setState(State::error);
        MixpanelAnalyticsService::instance().trackError(
            error, QVariantMap { { QStringLiteral("context"), QStringLiteral("session_detail_clips_tab") } });
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[ClipsTab] Failed to load clips: ") + QString::fromUtf8(e.what());
        if (!self)
            co_return;
        m_errorMessage = QStringLiteral("Failed to load clips");
        setState(State::error);
    }
}

bool ClipsTabController::isStillRendering(const ClipItem& clip)
{
    return !ClipRenderState::isTerminal(clip.renderStatus);
}

// With no clips, the call's length decides: 59 seconds gives none, 60 gives generating. With
// clips, one unfinished clip is enough for rendering; once all have ended, a single completed one
// gives ready, and otherwise the state is none even though the list is not empty.
void ClipsTabController::resolveState()
{
    if (m_clips.isEmpty()) {
        if (ConversationTab::wholeSeconds(room) < kMinCallSeconds) {
            setState(State::none);
            return;
        }
        setState(State::generating);
        startPolling();
        return;
    }
    const bool allTerminal = std::none_of(m_clips.begin(), m_clips.end(), &ClipsTabController::isStillRendering);
    const bool anyCompleted = std::any_of(m_clips.begin(), m_clips.end(),
        [](const ClipItem& clip) { return clip.renderStatus == QLatin1String("completed"); });
    if (!allTerminal) {
        setState(State::rendering);
        startPolling();
        return;
    }
    setState(anyCompleted ? State::ready : State::none);
    cancelPolling();
}

qint64 ClipsTabController::pollDelaySeconds(int n)
{
    // Works out to 5 more seconds per firing: n = 1 gives (0.5 + 1) * 10 = 15, n = 4 gives 30, and
    // n = 6 would give 40 but is held at 30.
    const double delay = (n * 1.5 / 3.0 + 1.0) * 10.0;
    return qint64(std::clamp(delay, 10.0, 30.0));
}

void ClipsTabController::startPolling()
{
    cancelPolling();
    // Kept across reloads, so the time budget covers the whole wait rather than restarting with
    // every answer.
    if (!m_pollStartMs)
        m_pollStartMs = Clock::instance().nowMs();
    schedulePoll();
}

void ClipsTabController::schedulePoll()
{
    m_pollTimer->start(pollDelaySeconds(m_pollCount) * 1000);
}

bool ClipsTabController::isPollPending() const
{
    return m_pollTimer->isActive();
}

void ClipsTabController::onPollTimer()
{
    ++m_pollCount;
    // The count was raised first, so the 30th firing still loads and the 31st stops.
    if (m_pollCount > kMaxPolls) {
        stopPolling();
        return;
    }
    // Usually the limit met first: without load times, firings fall at 10, 25, 45, 70 and then
    // every 30 seconds, so the 11th comes at 280 and the 12th, at 310, stops.
    if (m_pollStartMs && (Clock::instance().nowMs() - *m_pollStartMs) / 1000 > kPollBudgetSeconds) {
        stopPolling();
        return;
    }
    loadClips();
}

void ClipsTabController::stopPolling()
{
    cancelPolling();
    // A tab holding clips keeps showing them, still rendering, until it is reloaded.
    if (m_clips.isEmpty())
        setState(State::none);
}

// Leaves the count and start time alone, so polling that resumes later continues on the same
// budget.
void ClipsTabController::cancelPolling()
{
    m_pollTimer->stop();
}

void ClipsTabController::retry()
{
    m_pollCount = 0;
    m_pollStartMs.reset();
    loadClips();
}

void ClipsTabController::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::paused || state == AppLifecycleState::inactive) {
        cancelPolling();
        return;
    }
    // Loads at once instead of restoring the timer; resolveState then arms the next poll if one is
    // needed. Time spent away counts towards the budget.
    if (state == AppLifecycleState::resumed && (m_state == State::generating || m_state == State::rendering))
        loadClips();
}

bool ClipsTabController::showsConsent(const ClipItem& clip) const
{
    // Until the user's id is known, nobody is offered the buttons.
    return clip.consentStatus == QLatin1String("consent_pending") && m_currentUserId
        && *m_currentUserId == clip.partnerUserId;
}

bool ClipsTabController::showsShare(const ClipItem& clip)
{
    return clip.renderStatus == QLatin1String("completed") && clip.consentStatus == QLatin1String("approved");
}

bool ClipsTabController::isPlayable(const ClipItem& clip)
{
    return clip.renderStatus == QLatin1String("completed") && clip.videoUrl.has_value();
}

// Takes the clip by value, because the card that supplied it may be gone before the request is
// answered.
QCoro::Task<> ClipsTabController::handleConsent(ClipItem clip, bool approved)
{
    QPointer<ClipsTabController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token)
        co_return;
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_clip_consent"),
        QVariantMap { { QStringLiteral("clip_id"), clip.clipId }, { QStringLiteral("approved"), approved } });
    const ApiResponse<Json> answer = co_await ClipService::instance().updateConsent(approved, clip.clipId, *token);
    if (!self)
        co_return;
    // The held clips stay untouched on failure, so the buttons remain for another try.
    if (!answer.success()) {
        emit snackBar(
            QStringLiteral("Failed: ") + answer.error().value_or(QStringLiteral("Unknown error")), Tone::failure);
        co_return;
    }
    const QString status = approved ? QStringLiteral("approved") : QStringLiteral("declined");
    // Matched by id, since a poll may have replaced the list during the request.
    for (ClipItem& held : m_clips) {
        if (held.clipId == clip.clipId)
            held = held.copyWith(status);
    }
    emit changed();
    emit snackBar(approved ? QStringLiteral("Clip approved!") : QStringLiteral("Clip declined"),
        approved ? Tone::success : Tone::warning);
}
