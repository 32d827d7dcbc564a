#pragma once

#include "packages/design_system/foundation/brand_colors.h"

#include <QColor>
#include <QWidget>

class AnimationController;

// The animated brand backdrop, drawn over whatever lies beneath it (a magenta fill at every use):
// a slowly breathing pink glow, eight faint drifting particles and a faint grid, on a 12 s loop
// for as long as it lives.
class CyberpunkBackground : public QWidget {
    Q_OBJECT
public:
    CyberpunkBackground(const QColor& primaryColor = argb(BrandColors::magenta),
        const QColor& secondaryColor = argb(BrandColors::pink), double intensity = 0.12, QWidget* parent = nullptr);

    // The loop position, 0 to 1.
    double value() const;
    QColor primaryColor() const { return m_primaryColor; }
    QColor secondaryColor() const { return m_secondaryColor; }
    double intensity() const { return m_intensity; }

    static constexpr qint64 kLoopMs = 12000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_primaryColor;
    QColor m_secondaryColor;
    double m_intensity;
    AnimationController* m_controller;
};
