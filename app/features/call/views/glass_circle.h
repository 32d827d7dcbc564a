#pragma once

#include "app/features/call/views/call_icons.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QColor>
#include <QWidget>

#include <functional>

class CallIconSwitch;
class CallTapTarget;

// A round glass button: the glass fill, a border, and an icon in the middle. It takes taps
// anywhere inside its bounds.
class GlassCircle : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double diameter = 56.0;
        QColor borderColor {};
        double borderWidth = 0.5;
        CallIcon icon = CallIcon::expand_less;
        double iconSize = 28.0;
        QColor iconColor = argb(AppColors::white);
    };

    GlassCircle(const Look& look, std::function<void()> onTap, QWidget* parent = nullptr);
    // The small button in a video layout's top-right corner that asks for another layout: a light
    // haptic, then onTap. The layout places it with placeTopRight.
    static GlassCircle* layoutSwitch(CallIcon icon, std::function<void()> onTap, QWidget* parent);
    void placeTopRight(int inset);

    CallIcon icon() const { return m_look.icon; }
    // A new icon takes the old one's place in a short switch.
    void setIcon(CallIcon icon);
    const CallIconSwitch& iconSwitch() const { return *m_iconSwitch; }
    static void paintCircle(QPainter& painter, const QRectF& box, const QColor& border, double borderWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    CallTapTarget* m_tap;
    CallIconSwitch* m_iconSwitch;
};
