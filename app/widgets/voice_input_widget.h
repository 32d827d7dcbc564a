#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class ClockTimer;
class TextEditingController;
class VoiceRecordingService;

// A round microphone button beside a text field: records a clip with the voice recording service
// and appends its transcription to the field.
class VoiceInputWidget : public QAbstractButton {
    Q_OBJECT
public:
    // isActive asks for the blue look (the caller's recording flag); onRecordingStateChanged
    // receives "start" and "stop".
    VoiceInputWidget(TextEditingController* controller, bool isActive,
        std::function<void(const QString&)> onRecordingStateChanged, int size = 56, QWidget* parent = nullptr);
    ~VoiceInputWidget() override;

    void setActive(bool isActive);
    bool isActive() const { return m_isActive; }
    bool isReady() const { return m_isReady; }
    bool isRecording() const { return m_isRecording; }

    // existing with addition after one space (none when existing is empty).
    static QString appendTranscription(const QString& existing, const QString& addition);

    static constexpr qint64 kLookChangeMs = 220;
    // Room around the circle for the recording glow.
    static constexpr int kGlowMargin = 8;

signals:
    // The service is initialised and the button's callbacks are in place.
    void readyChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    struct Look {
        QColor start;
        QColor end;
        qreal glow = 0.0;
    };

    QCoro::Task<> initializeService();
    QCoro::Task<> toggleRecording();
    void attachCallbacks();
    void setRecording(bool recording);
    Look targetLook() const;
    Look currentLook() const;
    void changeLook();

    QPointer<TextEditingController> m_controller;
    std::function<void(const QString&)> m_onRecordingStateChanged;
    VoiceRecordingService& m_service;
    bool m_isActive;
    bool m_isReady = false;
    bool m_isRecording = false;
    Look m_fromLook;
    qint64 m_lookChangedMs = 0;
    ClockTimer* m_animation;
    int m_diameter;
};
