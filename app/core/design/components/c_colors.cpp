#include "app/core/design/components/c_colors.h"

#include "app/core/design/typography.h"

TextStyle CTextStyles::buttonLabel(const QColor& color)
{
    return TextStyle { FontFamilies::poppins, 15, 600, 1.2, 0, color };
}

TextStyle CTextStyles::rowTitle()
{
    return TextStyle { FontFamilies::poppins, 15, 500, 1.4, 0, argb(CColors::darkText) };
}

TextStyle CTextStyles::rowSubtitle()
{
    return TextStyle { FontFamilies::poppins, 13, 400, 1.4, 0, argb(CColors::lightGrey) };
}

TextStyle CTextStyles::snackBarMessage()
{
    return TextStyle { FontFamilies::poppins, 14, 400, 1.5, 0, argb(CColors::white) };
}
