#pragma once

#include "app/features/chat/chat_home_style.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class AnimationController;
class ChatInputField;
class CircleButton;
class CloseButton;
class FocusNode;
class MicButton;
class QLabel;
class SendButton;
class TextEditingController;

// What the chat page does for the bottom bars' controls.
struct ChatBottomBarActions {
    std::function<void()> attach;
    std::function<void()> microphone;
    std::function<void()> keyboard;
    std::function<void()> close;
    // The send button.
    std::function<void()> send;
    // Enter in the field (Shift+Enter breaks the line instead).
    std::function<void()> submit;
    std::function<void()> removeImage;
};

// The voice bar: attach, the microphone, the keyboard; a row 80 high.
class ChatVoiceBar : public QWidget {
    Q_OBJECT
public:
    ChatVoiceBar(const ChatBottomBarActions& actions, QWidget* parent = nullptr);

    void setFlags(bool isRecording, bool isTranscribing);
    MicButton* micButton() const { return m_mic; }
    CircleButton* attachButton() const { return m_attach; }
    CircleButton* keyboardButton() const { return m_keyboard; }

private:
    CircleButton* m_attach;
    MicButton* m_mic;
    CircleButton* m_keyboard;
};

// The text bar: a white card with the close button, the field and the send button, and above
// them the attached picture while there is one.
class ChatInputBar : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kHint = "Type a message...";
    static constexpr auto kImageHint = "Add a message...";

    ChatInputBar(TextEditingController* controller, FocusNode* focusNode, const ChatBottomBarActions& actions,
        QWidget* parent = nullptr);

    void setPendingImage(const std::optional<QString>& path);
    ChatInputField* field() const { return m_field; }
    SendButton* sendButton() const { return m_send; }
    CloseButton* closeButton() const { return m_close; }
    QWidget* imageRow() const { return m_imageRow; }
    QString hint() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool onKey(int key, Qt::KeyboardModifiers modifiers);

    ChatHomeStyle m_style;
    ChatBottomBarActions m_actions;
    TextEditingController* m_controller;
    std::optional<QString> m_image;
    QWidget* m_imageRow;
    QLabel* m_thumbnail;
    ChatInputField* m_field;
    CloseButton* m_close;
    SendButton* m_send;
};

// The chat page's bottom bar: the voice bar, or the text bar in text-input mode, switching over
// 350 ms (the incoming bar fades in, rises from 15 % of its height below and grows from 95 %).
class ChatBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kSwitchMs = 350;

    ChatBottomBar(TextEditingController* controller, FocusNode* focusNode, ChatBottomBarActions actions,
        QWidget* parent = nullptr);
    ~ChatBottomBar() override;

    void setState(bool textInputMode, bool voiceMode, bool transcribing, const std::optional<QString>& pendingImage);
    bool isTextInputMode() const { return m_textInputMode; }
    bool isSwitching() const;
    ChatVoiceBar* voiceBar() const { return m_voiceBar; }
    ChatInputBar* inputBar() const { return m_inputBar; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* current() const;
    void place();

    ChatVoiceBar* m_voiceBar;
    ChatInputBar* m_inputBar;
    bool m_textInputMode = false;
    AnimationController* m_switch;
    QPixmap m_outgoing;
    QPixmap m_incoming;
};
