/*
 * Builds the chat's bottom sheets by mapping a chat style onto the look its base frame takes.
 * Without a given style, the shorter constructor passes the current one on to the other.
 */
#include "app/features/chat/chat_sheet_frame.h"

namespace {

BottomSheetFrame::Look chatFrameLook(const ChatHomeStyle& style)
{
    BottomSheetFrame::Look frame;
    frame.panel = style.sheetBg;
    frame.handle = style.sheetHandle;
    frame.corner = 24;
    frame.width = 440;
    frame.margins = QMargins(20, 26, 20, 12);
    return frame;
}

} // namespace

ChatSheetFrame::ChatSheetFrame(QWidget* parent)
    : ChatSheetFrame(ChatHomeStyle::current(), parent)
{
}

ChatSheetFrame::ChatSheetFrame(const ChatHomeStyle& style, QWidget* parent)
    : BottomSheetFrame(chatFrameLook(style), parent)
    , m_style(style)
{
}
