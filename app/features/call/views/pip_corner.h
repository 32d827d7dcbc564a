#pragma once

// The corner the floating video window belongs to. Only the two top corners have places of their
// own: every corner but topLeft is drawn at the top right.
enum class PiPCorner { topRight, topLeft, bottomLeft, bottomRight };
