#pragma once

#include "app/features/connect/home/connect_sheet_frame.h"

// "How it works": the four steps from picking a mode to the two-minute video introduction.
class HowItWorksSheet : public ConnectSheetFrame {
    Q_OBJECT
public:
    explicit HowItWorksSheet(QWidget* parent = nullptr);

    static QCoro::Task<> show(QWidget* context);
};
