#pragma once

#include "packages/design_system/foundation/text_style.h"

// The text styles of the design-system package: "Montserrat" for button labels, "Jost" for
// fields and toasts.
struct AppTextStyles {
    // 14 in the base style; buttons take their size's font size.
    static TextStyle buttonLabel(double fontSize = 14);
    static TextStyle fieldInput();
    static TextStyle fieldLabel();
    static TextStyle toastMessage();
    static TextStyle fieldHelper();
};
