#include "app/core/design/scroll_controller.h"

void ScrollController::jumpTo(double offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    emit offsetChanged(offset);
}
