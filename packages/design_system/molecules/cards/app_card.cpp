#include "packages/design_system/molecules/cards/app_card.h"

#include "packages/design_system/tokens/app_colors.h"

namespace {

BoxDecoration cardDecoration()
{
    BoxDecoration decoration;
    decoration.color = argb(AppColors::surface);
    decoration.borderRadius = BorderRadius::all(AppCard::kRadius);
    decoration.boxShadow = AppCard::elevation2();
    return decoration;
}

} // namespace

AppCard::AppCard(QWidget* child, const QMargins& padding, QWidget* parent)
    : DecoratedBox(child, cardDecoration(), padding, {}, parent)
{
}

const QList<BoxShadow>& AppCard::elevation2()
{
    // A key shadow close under the surface and an ambient one spread wider.
    static const QList<BoxShadow> shadows {
        BoxShadow { argb(AppColors::shadowUmbra), QPointF(0, 3), 1, -2 },
        BoxShadow { argb(AppColors::shadowPenumbra), QPointF(0, 2), 2, 0 },
        BoxShadow { argb(AppColors::shadowAmbient), QPointF(0, 1), 5, 0 },
    };
    return shadows;
}
