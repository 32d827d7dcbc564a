#pragma once

#include "app/widgets/bottom_sheet_frame.h"

// Every bottom sheet of the Connect tab: a panel with rounded top corners and a drag handle over
// a dimmed barrier. A tap on the barrier, Escape, or dragging the panel down closes it.
class ConnectSheetFrame : public BottomSheetFrame {
    Q_OBJECT
public:
    struct Look {
        QColor panel;
        QColor barrier;
        bool handle = true;
        // Share of the screen's height the sheet may take; its column scrolls beyond it.
        double maxHeightShare = 0.9;
        int width = 480;
    };

    explicit ConnectSheetFrame(Look look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }

private:
    Look m_look;
};
