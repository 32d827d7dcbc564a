#pragma once

#include "packages/design_system/foundation/filled_button.h"

// The waiting screen's full-width buttons beyond the plain filled one: outlined ("Cancel" of the
// search) and the brand gradient ("Try Again", "Retry", "I'm here!"). Both keep the filled
// button's label, ink and taps and draw their own surface.
class WaitingOutlinedButton : public FilledButton {
    Q_OBJECT
public:
    WaitingOutlinedButton(const QString& label, std::function<void()> onPressed, const Style& style,
        const QColor& border, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_border;
};

class WaitingGradientButton : public FilledButton {
    Q_OBJECT
public:
    WaitingGradientButton(const QString& label, std::function<void()> onPressed, const Style& style, const QColor& from,
        const QColor& to, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_from;
    QColor m_to;
};
