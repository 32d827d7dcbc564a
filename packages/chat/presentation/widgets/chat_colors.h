#pragma once

#include "app/core/design/color_scheme.h"

// The colours of the chat module's screen, from the app theme's scheme.
namespace ChatColors {

const ColorScheme& scheme();
// The companion's bubble: the scheme's highest surface container.
QColor assistantBubble();

} // namespace ChatColors
