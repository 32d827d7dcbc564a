#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QWidget>

// A round badge holding one icon: a tinted disc with a ring, the icon at half its diameter.
class IconBadge : public QWidget {
    Q_OBJECT
public:
    IconBadge(MaterialIcon icon, double diameter, const QColor& color, QWidget* parent = nullptr);

    MaterialIcon icon() const { return m_icon; }
    void setDiameter(double diameter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MaterialIcon m_icon;
    QColor m_color;
};
