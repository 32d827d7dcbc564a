/*
 * Stores the text and emits textChanged only on a real change, so writing back the same value ends
 * there.
 */
#include "packages/design_system/foundation/text_editing_controller.h"

TextEditingController::TextEditingController(const QString& text, QObject* parent)
    : QObject(parent)
    , m_text(text)
{
}

void TextEditingController::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged(text);
}
