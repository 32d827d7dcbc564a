#pragma once

#include "packages/design_system/foundation/decorated_box.h"

class BackdropBlur;

// The theme's translucent card: card fill, a 1-pixel card border, rounded corners and the card
// shadow; in the dark palette what lies behind it is frosted instead. The palette is read when
// the card is built.
class GlassCard : public DecoratedBox {
    Q_OBJECT
public:
    GlassCard(QWidget* child, const QMargins& padding, const QMargins& margin, double borderRadius,
        QWidget* parent = nullptr);

    // Whether the card frosts its backdrop (the dark palette).
    bool isFrosted() const { return m_backdrop != nullptr; }
    const BackdropBlur* backdrop() const { return m_backdrop; }

    static constexpr double kBlurSigma = 25.0;

protected:
    void paintBackdrop(QPainter& painter, const QPainterPath& shape) override;

private:
    BackdropBlur* m_backdrop = nullptr;
};
