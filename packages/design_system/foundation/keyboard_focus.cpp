/*
 * Finds the first editable text control under a widget by walking the focus chain, and can give it
 * the focus.
 */
#include "packages/design_system/foundation/keyboard_focus.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool KeyboardFocus::takesText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

QWidget* KeyboardFocus::firstField(const QWidget* root)
{
    if (!root)
        return nullptr;
    // The window's focus chain holds every widget once, in tab order.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        // The chain spans the whole window, so widgets outside root have to be skipped; the
        // TabFocus test drops fields that the Tab key cannot reach.
        if (!root->isAncestorOf(w) || !takesText(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // isVisibleTo(root) does not ask whether root itself is shown, so a page can be searched
        // before it opens.
        if (w->isEnabled() && w->isVisibleTo(root))
            return w;
    }
    return nullptr;
}

bool KeyboardFocus::focusFirstField(const QWidget* root)
{
    QWidget* field = firstField(root);
    if (!field)
        return false;
    field->setFocus(Qt::OtherFocusReason);
    return true;
}
