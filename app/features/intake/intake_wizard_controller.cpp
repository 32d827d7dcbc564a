/*
 * Drives a questionnaire from start-up to saving, with the answers held as text controllers keyed
 * by question id. init() has to finish first: it sets the user id and token that requests and
 * preference keys are built from, and creates the controllers. Moving forwards or backwards
 * prefers unanswered questions and reports through changed(). finish() sends the main request, and
 * only if that is accepted does it store the answers locally, send the secondary requests and
 * signal how to end. The coroutines that use the controller after an await watch it through a
 * QPointer, since it may be destroyed meanwhile.
 */
#include "app/features/intake/intake_wizard_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/intake/deferral_service.h"
#include "app/features/intake/matching_signal_options.h"
#include "app/features/navigation/services/onboarding_progress_refresh_service.h"
#include "app/services/api/intake/intake_service.h"
#include "app/services/api/matching_api.h"
#include "app/services/api/user_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QDebug>

namespace {

// Shown both when the intake request is refused or fails and when a step after it throws in
// finish().
const QString kCouldNotSave = QStringLiteral("Could not save intake. Please try again.");

void intakeWizardLog(const QString& line)
{
    qDebug().noquote() << "[IntakeWizard] " + line;
}

// Expects text that is already trimmed: a string of blanks would count as given.
std::optional<QString> givenOrNone(const QString& trimmed)
{
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

IntakeWizardController::IntakeWizardController(
    IntakeOrigin origin, InTakeModelRequest initialAnswers, QList<IntakeQuestion> questions, QObject* parent)
    : QObject(parent)
    , m_origin(origin)
    , m_initialAnswers(std::move(initialAnswers))
    , m_questions(std::move(questions))
{
}

IntakeWizardController::~IntakeWizardController() = default;

// The order matters: the session supplies the id and token for applyPrefill(), the controllers
// must exist before anything can fill them, and the start index is inferred from the filled
// answers.
QCoro::Task<> IntakeWizardController::init()
{
    // Turns null when the controller is destroyed, so it is tested after an await before any
    // member is touched.
    QPointer<IntakeWizardController> self = this;
    const std::optional<QString> token = co_await UserSession::instance().token();
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    // Without a session both become empty strings, and the steps below still run with them.
    m_token = token.value_or(QString());
    m_userId = userId.value_or(QString());
    // Each controller is a child of this object, so pages that borrow one must not delete it or
    // outlive the wizard controller with it.
    for (const IntakeQuestion& question : m_questions)
        m_answers.insert(question.id, new TextEditingController(QString(), this));
    co_await applyPrefill();
    if (!self)
        co_return;
    // Runs after the stored intake so that an answer handed to the constructor wins over the
    // stored one for the same question.
    applyModel();
    m_currentIndex = inferStartIndex();
    Preferences::instance().setBool(QStringLiteral("has_seen_onboarding_") + m_userId, true);
    emit changed();
}

// A failed load is only logged: the questionnaire then starts from the initial answers alone.
QCoro::Task<> IntakeWizardController::applyPrefill()
{
    QPointer<IntakeWizardController> self = this;
    try {
        const IntakeResponseDataModel stored = co_await IntakeService::getInTake(m_userId, m_token);
        if (!self || !stored.getInTakeResponseModel || !stored.getInTakeResponseModel->intakeData)
            co_return;
        const IntakeData& data = *stored.getInTakeResponseModel->intakeData;
        // An absent stored value sets the answer to empty text, and an id that is not among the
        // questions is skipped because it has no controller.
        const auto fill = [this](const QString& id, const std::optional<QString>& value) {
            if (TextEditingController* answer = m_answers.value(id))
                answer->setText(value.value_or(QString()));
        };
        fill(QStringLiteral("dob"), data.dob);
        fill(QStringLiteral("gender"), data.gender);
        fill(QStringLiteral("ethnicity"), data.ethnicity);
        fill(QStringLiteral("spiritualAffiliation"), data.religion);
    } catch (...) {
        intakeWizardLog("Stored intake not loaded: " + exceptionText(std::current_exception()));
    }
}

// Unlike the prefill, an absent value here leaves the text alone, so a stored gender survives when
// the initial answers have none. A value that is present but empty does replace it.
void IntakeWizardController::applyModel()
{
    const auto apply = [this](const QString& id, const std::optional<QString>& value) {
        if (TextEditingController* answer = m_answers.value(id); answer && value)
            answer->setText(*value);
    };
    apply(QStringLiteral("dob"), m_initialAnswers.dob);
    apply(QStringLiteral("gender"), m_initialAnswers.gender);
    apply(QStringLiteral("ethnicity"), m_initialAnswers.ethnicity);
    apply(QStringLiteral("spiritualAffiliation"), m_initialAnswers.spiritualAffiliation);
}

// An id without a controller reads as empty, which makes isGiven() false for questions that are
// not asked. Blanks alone also count as not given.
QString IntakeWizardController::answerText(const QString& questionId) const
{
    const TextEditingController* answer = m_answers.value(questionId);
    return answer ? answer->text().trimmed() : QString();
}

int IntakeWizardController::givenAnswers() const
{
    int given = 0;
    for (const IntakeQuestion& question : m_questions)
        given += isGiven(question.id) ? 1 : 0;
    return given;
}

// Five questions give 6, or 5 for genderPreferenceGate.
int IntakeWizardController::total() const
{
    const int count = static_cast<int>(m_questions.size());
    return m_origin == IntakeOrigin::genderPreferenceGate ? count : count + 1;
}

bool IntakeWizardController::isRequired(const IntakeQuestion& question) const
{
    return question.phase == 1 && m_origin != IntakeOrigin::genderPreferenceGate;
}

bool IntakeWizardController::has(const QString& questionId) const
{
    return m_answers.contains(questionId);
}

// With the first two of four questions answered this gives 2. When all are answered it gives 0, so
// the user starts at the beginning; the question list must not be empty, as currentQuestion()
// indexes it directly.
int IntakeWizardController::inferStartIndex() const
{
    for (int i = 0; i < m_questions.size(); ++i) {
        if (!isGiven(m_questions.at(i).id))
            return i;
    }
    return 0;
}

// Looks only past the current question: at index 2 with just question 1 open it gives -1, so an
// earlier gap does not hold the user back here.
int IntakeWizardController::findNextUnansweredIndex() const
{
    for (int i = m_currentIndex + 1; i < m_questions.size(); ++i) {
        if (!isGiven(m_questions.at(i).id))
            return i;
    }
    return -1;
}

// Searches downwards, so it finds the nearest open question before the current one, or gives -1.
int IntakeWizardController::findPrevUnansweredIndex() const
{
    for (int i = m_currentIndex - 1; i >= 0; --i) {
        if (!isGiven(m_questions.at(i).id))
            return i;
    }
    return -1;
}

void IntakeWizardController::setCurrent(int index)
{
    m_currentIndex = index;
    emit changed();
}

void IntakeWizardController::setSaving(bool saving)
{
    m_saving = saving;
    emit changed();
}

void IntakeWizardController::track(const QString& event, const QVariantMap& properties) const
{
    MixpanelAnalyticsService::instance().track(event, properties);
}

// Does not check that the current question is answered; a missing date of birth or gender is
// caught later by stopAtMissingRequiredAnswer().
void IntakeWizardController::next()
{
    const int found = findNextUnansweredIndex();
    // When nothing open follows, "to" repeats the current index, so equal values mark a step out
    // of the questions.
    track(QStringLiteral("intake_next"),
        { { QStringLiteral("from"), m_currentIndex }, { QStringLiteral("to"), found >= 0 ? found : m_currentIndex } });
    if (found >= 0 && m_currentIndex < m_questions.size() - 1) {
        setCurrent(found);
        return;
    }
    // This origin has no photo step, so the last question leads straight to saving.
    if (m_origin == IntakeOrigin::genderPreferenceGate) {
        finish();
        return;
    }
    m_photoStep = true;
    emit changed();
}

// Leaving the photo step keeps m_currentIndex, which returns the user to the question they came
// from.
void IntakeWizardController::back()
{
    if (m_photoStep) {
        m_photoStep = false;
        emit changed();
        return;
    }
    if (m_currentIndex > 0) {
        // From index 4 with only question 1 open before it, this goes to 1; with all earlier ones
        // answered it goes to 3, so answered questions can still be revisited.
        const int previous = findPrevUnansweredIndex();
        setCurrent(previous >= 0 ? previous : m_currentIndex - 1);
        return;
    }
    // At the first question the gates close with false, and nothing is sent.
    if (m_origin == IntakeOrigin::connectGate || m_origin == IntakeOrigin::genderPreferenceGate) {
        emit leave(Leave::popWithFalse);
        return;
    }
    // The sign-up origins have no opener to return to, so going back from the first question
    // completes the intake once both basics are given; otherwise the user stays and is told what
    // is needed.
    if (isGiven(QStringLiteral("dob")) && isGiven(QStringLiteral("gender"))) {
        finish();
        return;
    }
    emit snackBar(QStringLiteral("Please complete your date of birth and gender to continue."), kNextSnackBarMs, false);
}

// Date of birth and gender fall back to the initial answers when their text is empty, whereas the
// two optional fields do not: cleared text is sent as no value.
InTakeModelRequest IntakeWizardController::buildRequest() const
{
    InTakeModelRequest request;
    request.userId = m_userId;
    const QString dob = answerText(QStringLiteral("dob"));
    request.dob = dob.isEmpty() ? m_initialAnswers.dob : std::optional(dob);
    request.gender = genderToSend();
    // Set only if the question is part of this run, so otherwise the request keeps its default for
    // the field.
    if (has(QStringLiteral("ethnicity")))
        request.ethnicity = givenOrNone(answerText(QStringLiteral("ethnicity")));
    if (has(QStringLiteral("spiritualAffiliation")))
        request.spiritualAffiliation = givenOrNone(answerText(QStringLiteral("spiritualAffiliation")));
    return request;
}

// A question that was not asked yields nothing even if the initial answers hold a gender; one
// asked but left empty yields the initial value. Both the main request and the summary use this
// rule.
std::optional<QString> IntakeWizardController::genderToSend() const
{
    if (!has(QStringLiteral("gender")))
        return std::nullopt;
    const QString gender = answerText(QStringLiteral("gender"));
    return gender.isEmpty() ? m_initialAnswers.gender : std::optional(gender);
}

QVariantMap IntakeWizardController::screenProperties() const
{
    return { { QStringLiteral("origin"), intakeOriginName(m_origin) },
        { QStringLiteral("total_questions"), static_cast<int>(m_questions.size()) },
        { QStringLiteral("current_index"), m_currentIndex } };
}

// Returns true after moving the user to the missing question, and the caller must then stop. Only
// questions in the list can be missing, so a run without "dob" is never held up by it.
bool IntakeWizardController::stopAtMissingRequiredAnswer()
{
    const auto missing = [this](const QString& id) { return has(id) && !isGiven(id); };
    QString id;
    QString message;
    if (missing(QStringLiteral("dob"))) {
        id = QStringLiteral("dob");
        message = QStringLiteral("Please confirm your date of birth to continue.");
    } else if (missing(QStringLiteral("gender"))) {
        id = QStringLiteral("gender");
        message = QStringLiteral("Please select your gender to continue.");
    } else {
        return false;
    }
    // Sets the index directly instead of through setCurrent(), so that index and photo step change
    // together under one changed().
    for (int i = 0; i < m_questions.size(); ++i) {
        if (m_questions.at(i).id == id)
            m_currentIndex = i;
    }
    m_photoStep = false;
    emit changed();
    emit snackBar(message, kNextSnackBarMs, false);
    return true;
}

// Turns a refusal and an exception alike into false. It touches no member after the await, so
// finish() can test its own guard once this returns.
QCoro::Task<bool> IntakeWizardController::sendIntake()
{
    try {
        const InTakeResponseModel reply = co_await IntakeService::updateIntakeAPI(buildRequest(), m_token);
        // Either sign is enough: a reply whose status is not "true" still counts as saved if its
        // message contains "successfully".
        if (reply.status == QStringLiteral("true") || reply.message.contains(QStringLiteral("successfully")))
            co_return true;
        intakeWizardLog("The intake was not saved: " + reply.message);
    } catch (...) {
        intakeWizardLog("Error saving intake: " + exceptionText(std::current_exception()));
    }
    co_return false;
}

// Saving is best effort here: a failed request is logged and the skip goes on. With no answer
// given, no request is sent.
QCoro::Task<> IntakeWizardController::skipForNow()
{
    QPointer<IntakeWizardController> self = this;
    // Taken before the await, so the deferral names the question that was on screen when the user
    // skipped, and the count matches what was sent.
    const QString questionId = currentQuestion().id;
    const int given = givenAnswers();
    if (given > 0) {
        try {
            const InTakeResponseModel reply = co_await IntakeService::updateIntakeAPI(buildRequest(), m_token);
            if (!self)
                co_return;
            if (reply.status == QStringLiteral("true") || reply.message.contains(QStringLiteral("successfully"))) {
                OnboardingProgressRefreshService::instance().refreshProgress();
                emit progressSaved(QStringLiteral("Progress saved! %1 answers preserved.").arg(given));
            } else {
                intakeWizardLog("Error saving progress: " + reply.message);
            }
        } catch (...) {
            intakeWizardLog("Error saving progress: " + exceptionText(std::current_exception()));
        }
        // Needed besides the check inside the try, because a failed request resumes in the catch
        // block and the controller may be gone by then too.
        if (!self)
            co_return;
    }
    try {
        DeferralService().defer(questionId);
    } catch (...) {
        intakeWizardLog("Deferral not recorded: " + exceptionText(std::current_exception()));
    }
    // Comes after saving and deferring, so a skip that is stopped here has still kept the answers
    // given so far.
    if (m_origin != IntakeOrigin::genderPreferenceGate && stopAtMissingRequiredAnswer())
        co_return;
    track(QStringLiteral("intake_skip_with_save"),
        { { QStringLiteral("index"), m_currentIndex }, { QStringLiteral("origin"), intakeOriginName(m_origin) },
            { QStringLiteral("answers_saved"), given } });
    if (m_origin == IntakeOrigin::connectGate || m_origin == IntakeOrigin::genderPreferenceGate)
        emit leave(Leave::popWithFalse);
    else
        emit leave(signUpDestination());
}

// An unset flag counts as not seen, which sends a new user to the notification screen.
IntakeWizardController::Leave IntakeWizardController::signUpDestination() const
{
    const bool seen
        = Preferences::instance().getBool(QString::fromLatin1(kHasSeenNotificationScreenKey)).value_or(false);
    return seen ? Leave::mainShell : Leave::notificationPermission;
}

// Keys carry the user id to keep accounts on one device apart: question "dob" of user "42" is
// stored as "intake_dob_42". Questions without an answer are passed over, so an earlier stored
// value for them stays.
void IntakeWizardController::saveIntakeLocally()
{
    Preferences& preferences = Preferences::instance();
    for (const IntakeQuestion& question : m_questions) {
        if (isGiven(question.id))
            preferences.setString(QStringLiteral("intake_%1_%2").arg(question.id, m_userId), answerText(question.id));
    }
    preferences.setBool(QStringLiteral("intake_pending_sync_") + m_userId, true);
    const IsoDateTime now = IsoDateTime::now();
    preferences.setString(QStringLiteral("intake_last_saved_") + m_userId, now.toString());
}

// Each request has its own try block, so a failure is logged and the next one still runs; the
// caller therefore sees no difference between full and partial success.
QCoro::Task<> IntakeWizardController::saveTheRest()
{
    // Everything the requests need is copied before the first of them: the wizard may close, and
    // this controller go with it, while they run.
    const auto given = [this](const char* id) { return givenOrNone(answerText(QString::fromLatin1(id))); };
    const std::optional<QString> ethnicity = given("ethnicity");
    const std::optional<QString> gender = genderToSend();
    const std::optional<QString> therapy = given("pastTherapyExperience");
    const std::optional<QString> affiliation = given("spiritualAffiliation");
    // Gives no value for an empty answer or a question not asked, and otherwise the backend's
    // form: "Young professional" becomes "young_professional".
    const auto signal = [this](const char* id) -> std::optional<QString> {
        const QString label = answerText(QString::fromLatin1(id));
        if (label.isEmpty())
            return std::nullopt;
        return MatchingSignalOptions::toBackendId(QString::fromLatin1(id), label);
    };
    OnboardingSignals values;
    values.vibePreference = signal("vibePreference");
    values.lifeStage = signal("lifeStage");
    values.faithJourney = signal("faithJourney");
    values.denomination = signal("denomination");
    const QString token = m_token;
    const QString userId = m_userId;
    try {
        co_await UserService::updateUserSummary(ethnicity, gender, therapy, affiliation, token, userId);
    } catch (...) {
        intakeWizardLog("Summary not saved: " + exceptionText(std::current_exception()));
    }
    try {
        co_await MatchingApi::updateOnboardingSignals(values, token);
    } catch (...) {
        intakeWizardLog("Matching signals not saved: " + exceptionText(std::current_exception()));
    }
    try {
        co_await UserService::setOnboardingCompleted(token, userId);
    } catch (...) {
        intakeWizardLog("Onboarding not marked completed: " + exceptionText(std::current_exception()));
    }
}

// Until sendIntake() succeeds nothing is marked complete. After that, failures of the secondary
// requests are absorbed by saveTheRest() and do not prevent completion.
QCoro::Task<> IntakeWizardController::finish()
{
    // Blocks a second run while the first awaits its reply, which a repeated tap could otherwise
    // start.
    if (m_saving)
        co_return;
    if (m_origin != IntakeOrigin::genderPreferenceGate && stopAtMissingRequiredAnswer())
        co_return;
    QPointer<IntakeWizardController> self = this;
    // Set only after the required answers are checked, so the early returns above need not reset
    // it.
    setSaving(true);
    // A save the backend did not take ends nothing: the answers stay here for another try, and
    // no phase counts as done.
    const bool saved = co_await sendIntake();
    if (!self)
        co_return;
    if (!saved) {
        setSaving(false);
        emit snackBar(kCouldNotSave, kNextSnackBarMs, true);
        co_return;
    }
    try {
        saveIntakeLocally();
        co_await saveTheRest();
        if (!self)
            co_return;
        // Written after the guard, as it needs m_userId from a controller that still exists.
        Preferences::instance().setBool(QStringLiteral("onboarding_completed_") + m_userId, true);
        OnboardingProgressRefreshService::instance().refreshProgress();
        track(QStringLiteral("intake_completed"),
            { { QStringLiteral("questions"), static_cast<int>(m_questions.size()) },
                { QStringLiteral("origin"), intakeOriginName(m_origin) },
                { QStringLiteral("backend_success"), true } });
        switch (m_origin) {
        case IntakeOrigin::genderPreferenceGate:
            Preferences::instance().setBool(IntakeService::phase2FlagKey(m_userId), true);
            HapticFeedback::mediumImpact();
            emit leave(Leave::popWithTrue);
            break;
        case IntakeOrigin::connectGate:
            Preferences::instance().setBool(QStringLiteral("intake_phase1_complete_") + m_userId, true);
            HapticFeedback::mediumImpact();
            emit leave(Leave::popWithTrue);
            break;
        // These origins do not leave directly: the receiver gets the destination and goes there
        // after the success dialog.
        case IntakeOrigin::authFlow:
        case IntakeOrigin::preScreen:
            emit showSuccess(signUpDestination());
            break;
        }
    } catch (...) {
        intakeWizardLog("Error completing intake: " + exceptionText(std::current_exception()));
        if (self)
            emit snackBar(kCouldNotSave, kNextSnackBarMs, true);
    }
    // Tested again because a receiver of the signals above may have destroyed the controller, and
    // the catch block can also be reached after that.
    if (self)
        setSaving(false);
}
