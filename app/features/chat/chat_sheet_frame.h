#pragma once

#include "app/features/chat/chat_home_style.h"
#include "app/widgets/bottom_sheet_frame.h"

// The chat's bottom sheets: a panel in the sheet colour with rounded top corners and a grab
// handle, holding a column of content.
class ChatSheetFrame : public BottomSheetFrame {
    Q_OBJECT
public:
    explicit ChatSheetFrame(QWidget* parent = nullptr);
    ChatSheetFrame(const ChatHomeStyle& style, QWidget* parent = nullptr);

    const ChatHomeStyle& style() const { return m_style; }

private:
    ChatHomeStyle m_style;
};
