#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

class InkResponse;

// A round, transparent button showing one icon or image in its centre, with an ink splash
// clipped to the circle. Without an action it is disabled and its glyph is faded.
class RoundIconButton : public QAbstractButton {
    Q_OBJECT
public:
    RoundIconButton(MaterialIcon icon, double glyphSize, double diameter, const QColor& color,
        std::function<void()> onTap, QWidget* parent = nullptr);
    RoundIconButton(const QPixmap& image, double glyphSize, double diameter, std::function<void()> onTap,
        QWidget* parent = nullptr);

    // A light haptic tap before the action (the design's header buttons).
    void setHapticOnTap(bool haptic) { m_haptic = haptic; }
    void setOnTap(std::function<void()> onTap);
    void setIcon(MaterialIcon icon);
    MaterialIcon materialIcon() const { return m_icon; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init(double diameter);

    MaterialIcon m_icon = MaterialIcon::chevron_right;
    QPixmap m_image;
    double m_glyphSize;
    double m_diameter = 0.0;
    QColor m_color;
    std::function<void()> m_onTap;
    bool m_haptic = false;
    InkResponse* m_ink = nullptr;
};
