#include "app/features/auth/auth_view_kit.h"

#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_style.h"

#include <QLabel>

// QLabel draws plain text in the WindowText role. Changing a copy of the label's palette leaves
// its other colours as they were.
void AuthViewKit::styleLabel(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

QWidget* AuthViewKit::hairline(QWidget* parent, QRgb colour)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget paints its palette's Window colour only with this on; without it the line
    // would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, argb(colour));
    line->setPalette(palette);
    return line;
}
