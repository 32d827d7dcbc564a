#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ClockTimer;
struct DictationStyle;
class QLabel;
class QTextEdit;
class QToolButton;
class SpeechRecognizerPlugin;
class TextEditingController;

// A multi-line text field with a microphone control for dictation. It listens through the
// device's speech recogniser; where the device has none (this desktop), it records a clip and
// has it transcribed instead. What is heard is added after what the field already holds.
class SpeechToTextWidgetSpeech : public QWidget {
    Q_OBJECT
public:
    // onListening receives "start" and "end"; a disableMicrophone value, whatever it holds, makes
    // the microphone do nothing.
    SpeechToTextWidgetSpeech(TextEditingController* controller, const QString& hintText, const QColor& hintColor,
        Qt::InputMethodHints keyboardType, std::function<void(const QString&)> onChanged, std::function<void()> onTap,
        std::function<void(const QString&)> onListening, std::optional<bool> disableMicrophone = std::nullopt,
        QWidget* parent = nullptr);
    ~SpeechToTextWidgetSpeech() override;

    // Dictation runs through the device recogniser (else through recorded clips).
    bool usesRecognizer() const { return m_recognizerAvailable; }
    bool isReady() const { return m_recognizerAvailable || m_clipsReady; }
    bool isListening() const { return m_isListening; }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    QString lastWords() const { return m_lastWords; }
    QSize sizeHint() const override { return { 320, kHeight }; }

    static constexpr int kHeight = 200;
    static constexpr int kMaxLines = 6;
    static constexpr int kListenForSeconds = 120;

signals:
    void readyChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> initSpeech();
    QCoro::Task<> initAudioSession();
    QCoro::Task<> toggleListening();
    QCoro::Task<> startListening();
    QCoro::Task<> stopListening();
    void onSpeechResult(const QString& words);
    void onRecognizerStatus(const QString& status);
    void attachToClipService();
    void endListening(bool reportEnd);
    void setFieldText(const QString& text);
    void refreshListeningLook();
    void showCutOnlyMenu(const QPoint& position);

    const DictationStyle& m_style;
    QPointer<TextEditingController> m_controller;
    std::function<void(const QString&)> m_onChanged;
    std::function<void()> m_onTap;
    std::function<void(const QString&)> m_onListening;
    std::optional<bool> m_disableMicrophone;
    QPointer<SpeechRecognizerPlugin> m_recognizer;
    bool m_recognizerAvailable = false;
    bool m_clipsReady = false;
    bool m_isListening = false;
    bool m_settingText = false;
    int m_elapsedSeconds = 0;
    QString m_lastWords;
    QString m_textBeforeDictation;
    ClockTimer* m_timer;
    QTextEdit* m_field;
    QLabel* m_timerIcon;
    QLabel* m_timerText;
    QToolButton* m_microphone;
};
