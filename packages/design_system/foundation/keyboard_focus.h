#pragma once

class QWidget;

// Where the keyboard goes when a page or a panel opens: into its first text field, so a user who
// opened it from the keyboard can type at once.
class KeyboardFocus {
public:
    KeyboardFocus() = delete;

    // The first field of root, in tab order, that takes text and is shown, enabled and editable;
    // none when root has none.
    static QWidget* firstField(const QWidget* root);
    // Gives that field the focus; false when root has none.
    static bool focusFirstField(const QWidget* root);
    // Whether widget is a control that takes typed text.
    static bool takesText(const QWidget* widget);
};
