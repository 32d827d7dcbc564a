/*
 * Fills in the shared bottom sheet's look from the tab's style and the few choices a Connect sheet
 * makes.
 */
#include "app/features/connect/home/connect_sheet_frame.h"

#include "app/features/connect/home/connect_home_style.h"

namespace {

BottomSheetFrame::Look connectFrameLook(const ConnectSheetFrame::Look& look)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    BottomSheetFrame::Look frame;
    frame.panel = look.panel;
    if (look.handle)
        frame.handle = s.sheetHandle;
    frame.barrier = look.barrier;
    frame.corner = s.sheetRadius;
    frame.width = look.width;
    // The handle needs room above the content: 28 with it, 20 without.
    frame.margins = QMargins(20, look.handle ? 28 : 20, 20, 20);
    frame.maxHeightShare = look.maxHeightShare;
    frame.dragToClose = true;
    return frame;
}

} // namespace

// The base is initialised before m_look, so it reads look before the move empties it.
ConnectSheetFrame::ConnectSheetFrame(Look look, QWidget* parent)
    : BottomSheetFrame(connectFrameLook(look), parent)
    , m_look(std::move(look))
{
}
