/*
 * Passes two commands on to handlers supplied by the attached window. The owner pointer is only
 * compared, never followed.
 */
#include "app/features/call/views/draggable_pip_controller.h"

void DraggablePiPController::moveToCorner(PiPCorner corner)
{
    if (m_move)
        m_move(corner);
}

void DraggablePiPController::toggleSize()
{
    if (m_toggle)
        m_toggle();
}

void DraggablePiPController::attach(
    const void* owner, std::function<void(PiPCorner)> move, std::function<void()> toggle)
{
    m_moveOwner = owner;
    m_toggleOwner = owner;
    m_move = std::move(move);
    m_toggle = std::move(toggle);
}

void DraggablePiPController::detach(const void* owner)
{
    if (m_moveOwner == owner) {
        m_moveOwner = nullptr;
        // Dropping the handler also frees whatever it captured, such as a pointer to the window.
        m_move = nullptr;
    }
    if (m_toggleOwner == owner) {
        m_toggleOwner = nullptr;
        m_toggle = nullptr;
    }
}
