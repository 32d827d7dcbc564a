#pragma once

// Haptic taps that accompany touches. Desktops have no haptic engine, so each is a no-op kept
// at the places the design asks for one.
class HapticFeedback {
public:
    static void lightImpact() { }
    static void mediumImpact() { }
    static void heavyImpact() { }
    static void selectionClick() { }
};
