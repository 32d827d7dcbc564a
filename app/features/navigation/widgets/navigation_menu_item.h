#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QString>

#include <functional>

// One entry of the side menu: its title, its icon and what a tap does.
struct NavigationMenuItem {
    QString title;
    MaterialIcon icon;
    std::function<void()> onTap;
};
