/*
 * Holds the state of the feedback step and sends its result. Calls from the view move one phase
 * value on: the pause timer opens the question, an answer opens the chips, and a chip, a skip or a
 * safety report ends in submitted; only the safety step can go back. The handlers that change the
 * phase check it first, so a late or repeated tap does nothing. Feedback passes through
 * submitFeedback(), which stops a second send, to the coroutine send(), which does not need the
 * controller to stay alive.
 */
#include "app/features/results/conversation_reflection_controller.h"

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/services/api/safety_api.h"
#include "app/utils/exception_text.h"
#include "app/utils/text_cut.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QPointer>

ConversationReflectionController::ConversationReflectionController(
    QString roomId, QString partnerUserId, QObject* parent)
    : QObject(parent)
    , m_roomId(std::move(roomId))
    , m_partnerUserId(std::move(partnerUserId))
    , m_pause(new ClockTimer(this))
{
    m_pause->setSingleShot(true);
    // The timeout sets question whatever the current phase is, so start() belongs before any
    // answer, while the phase is still prePause.
    connect(m_pause, &ClockTimer::timeout, this, [this] { setPhase(Phase::question); });
}

ConversationReflectionController::~ConversationReflectionController()
{
    // Only an answer left at its chips is sent; leaving the safety step unsubmitted sends nothing.
    if (m_answer && m_phase == Phase::chips && !m_finalSent) {
        // A chip or a skip has already moved the phase to submitted, so after those this line is
        // not reached.
        submitFeedback({ .response = responseName(*m_answer), .isFinal = false, .stage = QStringLiteral("primary") });
    }
}

void ConversationReflectionController::start()
{
    m_pause->start(kPrePauseMs);
}

void ConversationReflectionController::setPhase(Phase phase)
{
    m_phase = phase;
    emit changed();
}

void ConversationReflectionController::onAnswer(ConnectAgain answer)
{
    if (m_phase != Phase::question)
        return;
    m_answer = answer;
    setPhase(Phase::chips);
}

void ConversationReflectionController::onChipTap(const QString& key)
{
    if (m_phase != Phase::chips || !m_answer)
        return;
    if (key == QLatin1String(kFeltUnsafe)) {
        // This key sends nothing yet: its feedback waits for submitSafetyConcern(), and
        // onSafetyBack() returns to the chips with the answer and the selected concerns kept.
        setPhase(Phase::safety);
        return;
    }
    // Submitted is set before sending, so the view moves on without waiting for the network and a
    // second tap fails the phase check above.
    setPhase(Phase::submitted);
    submitFeedback({ .response = responseName(*m_answer), .stage = QStringLiteral("final"), .attributions = { key } });
}

void ConversationReflectionController::onSkip()
{
    if (m_phase != Phase::chips || !m_answer)
        return;
    setPhase(Phase::submitted);
    submitFeedback({ .response = responseName(*m_answer), .stage = QStringLiteral("final") });
}

void ConversationReflectionController::onSafetyBack()
{
    if (m_phase == Phase::safety)
        setPhase(Phase::chips);
}

void ConversationReflectionController::toggleConcern(const QString& key)
{
    // removeOne() returns false when the key was not selected, and the key is then appended. So
    // the list holds no duplicates and keeps the order of selection.
    if (!m_selectedConcerns.removeOne(key))
        m_selectedConcerns.append(key);
    emit changed();
}

void ConversationReflectionController::setDetails(const QString& details)
{
    m_details = TextCut::leftCharacters(details, kDetailsMaxLength);
}

void ConversationReflectionController::submitSafetyConcern()
{
    if (m_phase != Phase::safety || m_selectedConcerns.isEmpty())
        return;
    // Details of nothing but spaces count as none and go out as nullopt.
    const QString trimmed = m_details.trimmed();
    setPhase(Phase::submitted);
    // The response is fixed to "no"; chips() offers the unsafe chip only under that answer.
    submitFeedback({ .response = responseName(ConnectAgain::no),
        .stage = QStringLiteral("final"),
        .attributions = { QString::fromLatin1(kFeltUnsafe) },
        .concerns = m_selectedConcerns,
        .details = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed) });
}

void ConversationReflectionController::submitFeedback(Feedback feedback)
{
    if ((feedback.isFinal && m_finalSent) || (!feedback.isFinal && m_primarySent) || m_isSubmitting)
        return;
    // Both flags are set before send(), which runs at once up to its first suspension; if it
    // finished there, a later assignment would leave m_isSubmitting stuck at true.
    m_isSubmitting = true;
    (feedback.isFinal ? m_finalSent : m_primarySent) = true;
    // QPointer turns null when the controller is destroyed, so the callback then leaves the dead
    // object alone.
    QPointer<ConversationReflectionController> self(this);
    send(m_roomId, m_partnerUserId, std::move(feedback), [self] {
        if (self)
            self->m_isSubmitting = false;
    });
}

QCoro::Task<> ConversationReflectionController::send(
    QString roomId, QString partnerUserId, Feedback feedback, std::function<void()> done)
{
    try {
        const auto token = co_await UserSession::instance().token();
        if (token && !token->isEmpty()) {
            // Named values, not temporaries inside the co_await (GCC 12 may destroy those twice).
            const SafetyApi api(EnvConfig::apiBaseUrl());
            const QString tokenText = *token;
            // Whatever the answer, the stage is used: nothing is retried.
            co_await api.submitFeedbackV2(roomId, partnerUserId, feedback.response, feedback.attributions,
                feedback.concerns, feedback.details, feedback.stage, feedback.isFinal, tokenText);
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("FeedbackV2: Error submitting (") + feedback.stage + QStringLiteral("): ")
                + exceptionText(std::current_exception());
    }
    // Reached after a sent request, a missing or empty token and a caught exception alike, so a
    // failure does not leave m_isSubmitting set.
    done();
}

QString ConversationReflectionController::responseName(ConnectAgain answer)
{
    // With no default, the compiler can warn when an enumerator is added without a case; the empty
    // string is only for a value outside the enum.
    switch (answer) {
    case ConnectAgain::yes:
        return QStringLiteral("yes");
    case ConnectAgain::perhaps:
        return QStringLiteral("perhaps");
    case ConnectAgain::no:
        return QStringLiteral("no");
    }
    return {};
}

QString ConversationReflectionController::chipsTitle(ConnectAgain answer)
{
    switch (answer) {
    case ConnectAgain::yes:
        return QStringLiteral("What stood out?");
    case ConnectAgain::perhaps:
        return QStringLiteral("What would help?");
    case ConnectAgain::no:
        return QStringLiteral("What felt off?");
    }
    return {};
}

QList<ConversationReflectionController::Choice> ConversationReflectionController::chips(ConnectAgain answer)
{
    switch (answer) {
    case ConnectAgain::yes:
        return { { "Great listener", "great_listener" }, { "Shared values", "shared_values" },
            { "Fun energy", "fun_energy" }, { "Went deep", "went_deep" } };
    case ConnectAgain::perhaps:
        return { { "Needs better fit", "needs_better_fit" }, { "Topic mismatch", "topic_mismatch" },
            { "Not sure yet", "not_sure_yet" } };
    case ConnectAgain::no:
        return { { "No chemistry", "no_chemistry" }, { "Different energy", "different_energy" },
            { "Felt forced", "felt_forced" }, { "Felt unsafe", kFeltUnsafe } };
    }
    return {};
}

QList<ConversationReflectionController::Choice> ConversationReflectionController::concerns()
{
    return { { "Age misrepresentation", "age_misrepresentation" }, { "Disrespectful / Rude", "disrespectful" },
        { "Inappropriate content", "inappropriate_content" }, { "Harassment", "harassment" },
        { "Made me uncomfortable", "made_uncomfortable" }, { "Spam / Not genuine", "spam" } };
}
