#include "app/core/design/focus_node.h"

void FocusNode::setHasFocus(bool hasFocus)
{
    if (hasFocus == m_hasFocus)
        return;
    m_hasFocus = hasFocus;
    emit focusChanged(hasFocus);
}
