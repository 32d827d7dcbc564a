#pragma once

#include "app/features/chat/chat_home_style.h"
#include "app/features/chat/chat_icons.h"

#include <QAbstractButton>

#include <functional>

class AnimationController;
class TextEditingController;

// The round buttons of the chat's bottom bars. Each tap gives a light haptic tick first, then
// runs its action; the pointer shows they are clickable.
class ChatBarButton : public QAbstractButton {
    Q_OBJECT
public:
    ChatBarButton(double diameter, std::function<void()> onTap, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    double diameter() const { return m_diameter; }

protected:
    // Runs the action; a button that may refuse a tap overrides it.
    virtual void onTapped();
    ChatHomeStyle m_style;
    std::function<void()> m_onTap;

private:
    double m_diameter;
};

// A white circle 60 across with a magenta rim and icon.
class CircleButton : public ChatBarButton {
    Q_OBJECT
public:
    CircleButton(ChatIcon icon, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatIcon m_icon;
};

// The large microphone: idle, recording (a stop square) or transcribing (a spinner), which wins.
// While either flag is on its glow pulses back and forth every 450 ms; the content changes with a
// 300 ms turn and fade.
class MicButton : public ChatBarButton {
    Q_OBJECT
public:
    enum class Look { idle, recording, transcribing };

    static constexpr qint64 kPulseMs = 450;
    static constexpr qint64 kSwitchMs = 300;

    MicButton(bool isRecording, bool isTranscribing, std::function<void()> onTap, QWidget* parent = nullptr);
    ~MicButton() override;

    void setFlags(bool isRecording, bool isTranscribing);
    Look look() const;
    static Look lookFor(bool isRecording, bool isTranscribing);
    // The pulse, 0 to 1, eased.
    double pulse() const;
    bool isPulsing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintContent(QPainter& painter, Look look, double progress, bool incoming) const;

    bool m_recording = false;
    bool m_transcribing = false;
    bool m_pulsing = false;
    Look m_previous = Look::idle;
    AnimationController* m_pulse;
    AnimationController* m_switch;
    AnimationController* m_spin;
};

// The text bar's send button: filled while there is something to send (trimmed text or an image),
// outlined otherwise, changing over 100 ms. A tap always gives the tick; it sends only when enabled.
class SendButton : public ChatBarButton {
    Q_OBJECT
public:
    static constexpr qint64 kLookMs = 100;

    SendButton(
        TextEditingController* controller, std::function<void()> onSend, bool hasImage, QWidget* parent = nullptr);

    void setHasImage(bool hasImage);
    bool isSendEnabled() const;
    static bool canSend(const QString& text, bool hasImage);

protected:
    void onTapped() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    TextEditingController* m_controller;
    bool m_hasImage;
    AnimationController* m_look;
};

// The text bar's close button: a transparent circle with a magenta cross.
class CloseButton : public ChatBarButton {
    Q_OBJECT
public:
    explicit CloseButton(std::function<void()> onClose, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
