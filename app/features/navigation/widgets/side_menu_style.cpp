/*
 * Assembles the side menu's colours, text style and sizes once, on first use, and gives each
 * caller of standard() the same object.
 */
#include "app/features/navigation/widgets/side_menu_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

SideMenuStyle sideMenuStyle()
{
    const QColor white = argb(AppColors::white);
    QColor chevron = white;
    // At 0.7 the chevron lets 30 percent of the magenta through and looks fainter than the white
    // title.
    chevron.setAlphaF(0.7f);
    return {
        .panel = argb(BrandColors::magenta),
        .foreground = white,
        .chevron = chevron,
        .itemTitle = TextStyle { FontFamilies::poppins, 16, 500, 1.4, 0, white },
        .itemIconSize = 24,
        .chevronSize = 22,
        .itemRadius = 12,
        .itemInset = QMarginsF(8, 2, 8, 2),
        .loaderStroke = 4.0,
        .loaderSize = 36.0,
    };
}

} // namespace

const SideMenuStyle& SideMenuStyle::standard()
{
    static const SideMenuStyle style = sideMenuStyle();
    return style;
}
