#pragma once

#include "app/features/call/views/pip_corner.h"

#include <functional>

// Lets the owner of a floating video window move it to a corner or toggle its size without
// holding the window. The window in view attaches itself; with none attached, a command does
// nothing and is not remembered.
class DraggablePiPController {
public:
    void moveToCorner(PiPCorner corner);
    void toggleSize();

    // The window's side. owner identifies the window whose handlers fill the slots.
    void attach(const void* owner, std::function<void(PiPCorner)> move, std::function<void()> toggle);
    // Empties the slots only while they still hold owner's handlers: a newer window that took
    // them over keeps them.
    void detach(const void* owner);
    bool isAttached() const { return m_moveOwner != nullptr || m_toggleOwner != nullptr; }

private:
    const void* m_moveOwner = nullptr;
    const void* m_toggleOwner = nullptr;
    std::function<void(PiPCorner)> m_move;
    std::function<void()> m_toggle;
};
