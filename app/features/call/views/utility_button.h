#pragma once

#include "app/features/call/views/call_icons.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class AnimationController;
class CallIconSwitch;
class CallTapTarget;

// What a utility button may take besides its icon, look and tap.
struct UtilityButtonOptions {
    std::function<void()> onLongPress {};
    std::optional<QColor> activeIconColor {};
    int badgeCount = 0;
};

// A round button of the utility row: solid white when active, faint when not (the change eases
// over 200 ms), with an unread badge over its top-right corner when the count is above 0. A new
// icon takes the old one's place in a short switch.
class UtilityButton : public QWidget {
    Q_OBJECT
public:
    UtilityButton(CallIcon icon, bool isActive, std::function<void()> onTap, UtilityButtonOptions options = {},
        QWidget* parent = nullptr);

    // The room rebuilds its buttons with new inputs; the fill eases to the new look.
    void setActive(bool isActive);
    void setBadgeCount(int count);
    void setIcon(CallIcon icon);
    // The icon's colour in the active look; none: the standard one.
    void setActiveIconColor(std::optional<QColor> color);
    // A button made again in before's place goes on from before's look: its fill eases on from
    // where before's stood, and a changed icon switches.
    void continueFrom(const UtilityButton& before);

    bool isActive() const { return m_isActive; }
    CallIcon icon() const { return m_icon; }
    // How far the fill has come from the faint look to the solid one, 0 to 1.
    double activeShare() const;
    const CallIconSwitch& iconSwitch() const { return *m_iconSwitch; }
    int badgeCount() const { return m_badgeCount; }
    // What the badge shows; empty when there is no badge.
    static QString badgeText(int count);
    QString badgeText() const { return badgeText(m_badgeCount); }
    // The badge's box in the button's coordinates (it overlaps the corner).
    QRectF badgeRect() const;
    QRectF circleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CallIcon m_icon;
    bool m_isActive;
    int m_badgeCount;
    std::optional<QColor> m_activeIconColor;
    CallTapTarget* m_tap;
    AnimationController* m_fade;
    CallIconSwitch* m_iconSwitch;
};
