#pragma once

#include <QObject>

// Whether an input field should hold the keyboard focus, so a screen can ask for it or drop it
// without the widget; the field follows it and reports its own focus changes.
class FocusNode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasFocus() const { return m_hasFocus; }
    void requestFocus() { setHasFocus(true); }
    void unfocus() { setHasFocus(false); }
    void setHasFocus(bool hasFocus);

signals:
    void focusChanged(bool hasFocus);

private:
    bool m_hasFocus = false;
};
