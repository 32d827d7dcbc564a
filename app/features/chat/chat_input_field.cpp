#include "app/features/chat/chat_input_field.h"

#include "app/features/chat/chat_home_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QKeyEvent>

ChatInputField::ChatInputField(TextEditingController* controller, KeyHandler onKey, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_controller(controller)
    , m_onKey(std::move(onKey))
{
    setPlaceholderText(QStringLiteral("Message Talvio..."));
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_controller && m_controller->text() != toPlainText())
            m_controller->setText(toPlainText());
    });
    if (m_controller) {
        connect(m_controller, &TextEditingController::textChanged, this, [this](const QString& text) {
            if (text == toPlainText())
                return;
            setPlainText(text);
            moveCursor(QTextCursor::End);
        });
    }
}

void ChatInputField::applyStyle(const ChatHomeStyle& style)
{
    setFont(style.inputText.font());
    setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: 8px 12px; }")
            .arg(cssColor(style.inputFill), cssColor(style.inputText.color), cssColor(style.inputBorder))
            .arg(static_cast<int>(style.inputRadius)));
    QPalette palette = this->palette();
    palette.setColor(QPalette::PlaceholderText, style.inputHint);
    setPalette(palette);
}

QSize ChatInputField::sizeHint() const
{
    return { 200, 48 };
}

void ChatInputField::keyPressEvent(QKeyEvent* event)
{
    if (m_onKey && m_onKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
