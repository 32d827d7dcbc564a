#pragma once

#include "app/features/call/views/call_icons.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class CallTapTarget;

// A 56-pixel white circle with an icon: black when active, faded when not, or white on the
// active colour. It never disables: an inactive button still takes taps.
class CallControlButton : public QWidget {
    Q_OBJECT
public:
    CallControlButton(CallIcon icon, bool isActive, std::function<void()> onTap,
        std::optional<QColor> activeColor = std::nullopt, QWidget* parent = nullptr);

    CallIcon icon() const { return m_icon; }
    bool isActive() const { return m_isActive; }
    QColor fillColor() const;
    QColor iconColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CallIcon m_icon;
    bool m_isActive;
    std::optional<QColor> m_activeColor;
    CallTapTarget* m_tap;
};
