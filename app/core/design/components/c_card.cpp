#include "app/core/design/components/c_card.h"

#include "app/core/design/c_shadows.h"
#include "app/core/design/components/c_colors.h"

namespace {

BoxDecoration cCardDecoration()
{
    BoxDecoration decoration;
    decoration.color = argb(CColors::white);
    decoration.borderRadius = BorderRadius::all(16);
    decoration.boxShadow = CShadows::sm();
    return decoration;
}

} // namespace

CCard::CCard(QWidget* child, const QMargins& padding, QWidget* parent)
    : DecoratedBox(child, cCardDecoration(), padding, {}, parent)
{
}
