#pragma once

#include <QPlainTextEdit>

#include <functional>

class TextEditingController;
struct ChatHomeStyle;

// The chat's multi-line input, kept in step with a text controller both ways. Each key press is
// offered to onKey first (key, modifiers); a key it takes goes no further.
class ChatInputField : public QPlainTextEdit {
    Q_OBJECT
public:
    using KeyHandler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;

    ChatInputField(TextEditingController* controller, KeyHandler onKey, QWidget* parent = nullptr);

    void applyStyle(const ChatHomeStyle& style);
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TextEditingController* m_controller;
    KeyHandler m_onKey;
};
