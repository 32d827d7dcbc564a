#pragma once

#include "packages/design_system/foundation/box_shadow.h"

// The two fixed elevation shadows of the components.
class CShadows {
public:
    // Under cards: black at 5 %, 2 down, blur 10.
    static const QList<BoxShadow>& sm();
    // Under dropdowns: black at 8 %, 4 down, blur 15.
    static const QList<BoxShadow>& md();
};
