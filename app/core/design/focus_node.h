#pragma once

#include <QObject>

// Whether an input field holds the keyboard focus, so a screen can ask for it or drop it without
// the widget: the field takes the requests it can (a hidden field cannot) and reports its own
// focus changes, which is what hasFocus() tells.
class FocusNode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasFocus() const { return m_hasFocus; }
    void requestFocus() { emit focusRequested(true); }
    void unfocus() { emit focusRequested(false); }
    // The field's report.
    void setHasFocus(bool hasFocus);

signals:
    void focusChanged(bool hasFocus);
    // To the field: take (true) or give up (false) the focus.
    void focusRequested(bool focus);

private:
    bool m_hasFocus = false;
};
