#pragma once

#include "app/features/intake/intake_page_kit.h"
#include "app/features/intake/intake_question.h"

#include <QPointer>

class ClockTimer;
class FilledButton;
class QPlainTextEdit;
class TextEditingController;
class VoiceInputWidget;

// A question answered in the user's own words, typed or dictated. The page edits the wizard's
// answer in place; after a dictation has started, the first change that brings the answer away
// from its text before the dictation moves the wizard on by itself 500 ms later.
class IntakeQuestionPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kAutoAdvanceMs = 500;
    static constexpr qint64 kProgressMs = 400;
    static constexpr qint64 kPulseMs = 350;
    // The glowing dot at the bar's end fades in and out this fast.
    static constexpr qint64 kDotFadeMs = 200;
    static constexpr int kAnswerLeastHeight = 120;

    IntakeQuestionPage(const IntakeQuestion& question, TextEditingController* answer, IntakePageActions actions,
        QWidget* parent = nullptr);
    ~IntakeQuestionPage() override;

    // "Question 3 of 7 · 4 left".
    static QString counterText(int index, int total);

    // The voice button's report: "start" when a recording starts, anything else when it ends.
    void onRecordingStateChanged(const QString& state);
    bool isRecording() const { return m_isRecording; }
    bool isNextShown() const;
    // The keyboard's "done": moves on only with an answer and no recording.
    void submit();

    QPlainTextEdit* answerField() const { return m_field; }
    // The glowing dot at the progress bar's end: 0 (gone) to 1.
    double progressDotOpacity() const;
    VoiceInputWidget* voiceButton() const { return m_voice; }
    FilledButton* nextButton() const { return m_next; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChange();
    void refresh();
    double shownProgress() const;

    IntakeStyle m_style;
    IntakeQuestion m_question;
    QPointer<TextEditingController> m_answer;
    IntakePageActions m_actions;
    bool m_isRecording = false;
    QString m_textBeforeDictation;
    bool m_dictationUsed = false;
    bool m_advanceScheduled = false;
    bool m_progressPulse = false;
    double m_fromProgress = 0.0;
    qint64 m_progressStartMs = 0;
    qint64 m_pulseEndMs = 0;
    QPlainTextEdit* m_field = nullptr;
    VoiceInputWidget* m_voice = nullptr;
    FilledButton* m_next = nullptr;
    QWidget* m_progressBar = nullptr;
    ClockTimer* m_frames = nullptr;
};
