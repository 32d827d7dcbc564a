/*
 * Builds a widget fixed at zero size as a placeholder.
 */
#include "app/features/call/views/captions_overlay.h"

CaptionsOverlay::CaptionsOverlay(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(0, 0);
}
