#pragma once

#include "app/features/intake/intake_origin.h"
#include "app/features/intake/intake_question.h"
#include "app/models/in_take_model_request.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class TextEditingController;

// The steps of the intake questionnaire without its widgets: the answers (one text controller
// per question, lent to the pages), which question shows, the photo step, and saving on skip and
// on completion. It says through signals what the screen must show and where it must go.
class IntakeWizardController : public QObject {
    Q_OBJECT
public:
    // Where the wizard goes when it ends.
    enum class Leave {
        // Back to its opener with a result (the Connect gates).
        popWithFalse,
        popWithTrue,
        // The sign-up origins: the notification-permission screen, or the main shell.
        notificationPermission,
        mainShell,
    };
    Q_ENUM(Leave)

    static constexpr qint64 kNextSnackBarMs = 4000;
    static constexpr qint64 kProgressSnackBarMs = 2000;
    static constexpr auto kHasSeenNotificationScreenKey = "has_seen_notification_screen";

    IntakeWizardController(IntakeOrigin origin, InTakeModelRequest initialAnswers, QList<IntakeQuestion> questions,
        QObject* parent = nullptr);
    ~IntakeWizardController() override;

    // Start-up: reads the session, makes the answers, fills them from the stored intake and the
    // initial answers, and shows the first unanswered question.
    QCoro::Task<> init();

    IntakeOrigin origin() const { return m_origin; }
    const QList<IntakeQuestion>& questions() const { return m_questions; }
    bool isLoaded() const { return !m_answers.isEmpty(); }
    TextEditingController* answer(const QString& questionId) const { return m_answers.value(questionId); }
    // The trimmed answer, empty when not given.
    QString answerText(const QString& questionId) const;
    bool isGiven(const QString& questionId) const { return !answerText(questionId).isEmpty(); }
    int givenAnswers() const;

    int currentIndex() const { return m_currentIndex; }
    const IntakeQuestion& currentQuestion() const { return m_questions.at(m_currentIndex); }
    bool isPhotoStep() const { return m_photoStep; }
    bool isSaving() const { return m_saving; }
    // The total in the page headers: the questions, and the photo step unless for phase 2.
    int total() const;
    // A phase-1 question offers no skip for the sign-up origins and the phase-1 gate.
    bool isRequired(const IntakeQuestion& question) const;
    const QString& userId() const { return m_userId; }

    void next();
    void back();
    QCoro::Task<> skipForNow();
    QCoro::Task<> finish();

    InTakeModelRequest buildRequest() const;
    // The properties of the wizard's screen view.
    QVariantMap screenProperties() const;

signals:
    void changed();
    // A floating message; error ones in red.
    void snackBar(const QString& text, qint64 durationMs, bool error);
    // Progress saved on skip, on the brand's light blue.
    void progressSaved(const QString& text);
    // The sign-up origins' completion: the dialog first, then leave.
    void showSuccess(IntakeWizardController::Leave then);
    void leave(IntakeWizardController::Leave where);

private:
    QCoro::Task<> applyPrefill();
    void applyModel();
    int inferStartIndex() const;
    int findNextUnansweredIndex() const;
    int findPrevUnansweredIndex() const;
    bool has(const QString& questionId) const;
    // The first required phase-1 answer missing (dob, then gender), shown with its snack bar.
    bool stopAtMissingRequiredAnswer();
    void saveIntakeLocally();
    QCoro::Task<bool> sendIntake();
    QCoro::Task<> saveTheRest();
    std::optional<QString> genderToSend() const;
    Leave signUpDestination() const;
    void setCurrent(int index);
    void setSaving(bool saving);
    void track(const QString& event, const QVariantMap& properties) const;

    const IntakeOrigin m_origin;
    const InTakeModelRequest m_initialAnswers;
    const QList<IntakeQuestion> m_questions;
    QHash<QString, TextEditingController*> m_answers;
    int m_currentIndex = 0;
    bool m_saving = false;
    bool m_photoStep = false;
    QString m_token;
    QString m_userId;
};
