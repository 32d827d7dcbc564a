#pragma once

#include "app/features/chat/chat_sheet_frame.h"

// The companion's info sheet: the logo, "Talvio AI", what it is and the version, on a white
// panel by day and by night. It has no controls; it closes as every sheet does.
class ChatInfoSheet : public ChatSheetFrame {
    Q_OBJECT
public:
    static constexpr auto kVersion = "Version 2.0.139";
    static constexpr double kLogoSize = 72;

    explicit ChatInfoSheet(QWidget* parent = nullptr);
};
