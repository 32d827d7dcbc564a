/*
 * Edits several lines of text while keeping them equal to a text controller, growing with the
 * content and letting a handler take keys first. Edits flow to the controller through textChanged,
 * and the controller's own changes flow back the same way. The controller may be null, in which
 * case the field works alone.
 */
#include "app/features/chat/chat_input_field.h"

#include "app/features/chat/chat_home_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QKeyEvent>

#include <algorithm>

ChatInputField::ChatInputField(TextEditingController* controller, KeyHandler onKey, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_controller(controller)
    , m_onKey(std::move(onKey))
{
    setTabChangesFocus(true);
    // The field grows to four lines; beyond them it scrolls without a bar on the white card.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Makes the layout ask for sizeHint() again, since the number of lines may have changed.
        updateGeometry();
        // The comparisons on both sides end the echo: an edit updates the controller, whose signal
        // comes back with equal text and stops there.
        if (m_controller && m_controller->text() != toPlainText())
            m_controller->setText(toPlainText());
    });
    if (m_controller) {
        connect(m_controller, &TextEditingController::textChanged, this, [this](const QString& text) {
            if (text == toPlainText())
                return;
            // setPlainText() puts the cursor at the start, so it is moved to the end for typing to
            // continue after the new text.
            setPlainText(text);
            moveCursor(QTextCursor::End);
        });
    }
}

void ChatInputField::applyStyle(const ChatHomeStyle& style)
{
    // Borderless on the text bar's white card.
    setFont(style.inputText.font());
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; padding: 0; }")
                      .arg(cssColor(style.inputText.color)));
    document()->setDocumentMargin(4);
    QPalette palette = this->palette();
    palette.setColor(QPalette::PlaceholderText, style.inputHint);
    setPalette(palette);
}

// QPlainTextEdit's document layout reports its height in lines, not pixels. With a line spacing of
// 20, an empty field asks for 1 * 20 + 16 = 36 pixels, and six lines are clamped to four, 96
// pixels.
QSize ChatInputField::sizeHint() const
{
    // One line up to four, then it scrolls.
    const int lines = std::clamp(static_cast<int>(document()->size().height()), 1, 4);
    return { 200, lines * fontMetrics().lineSpacing() + 16 };
}

void ChatInputField::keyPressEvent(QKeyEvent* event)
{
    // Without a handler, or when it returns false, the key reaches the editor as usual.
    if (m_onKey && m_onKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
