#include "app/core/design/c_shadows.h"

#include "packages/design_system/foundation/brand_colors.h"

const QList<BoxShadow>& CShadows::sm()
{
    static const QList<BoxShadow> shadows { BoxShadow { argb(0x0D000000), QPointF(0, 2), 10, 0 } };
    return shadows;
}

const QList<BoxShadow>& CShadows::md()
{
    static const QList<BoxShadow> shadows { BoxShadow { argb(0x14000000), QPointF(0, 4), 15, 0 } };
    return shadows;
}
