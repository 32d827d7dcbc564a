#pragma once

#include "app/features/social/dm_glyphs.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>

#include <variant>

// A round icon button of the conversation: a bare glyph, or a white glyph on the brand gradient
// (the send button). The icon can change while it is shown.
class DmIconButton : public QAbstractButton {
    Q_OBJECT
public:
    using Icon = std::variant<MaterialIcon, DmGlyph>;

    DmIconButton(Icon icon, int diameter, double glyphSize, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    Icon icon() const { return m_icon; }
    void setColor(const QColor& color);
    // Fills the circle with a gradient from one colour to the other.
    void setGradient(const QColor& from, const QColor& to);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    int m_diameter;
    double m_glyphSize;
    QColor m_color;
    QColor m_from;
    QColor m_to;
};
