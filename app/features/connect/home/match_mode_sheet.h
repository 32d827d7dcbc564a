#pragma once

#include "app/features/connect/home/connect_sheet_frame.h"

// "How do you want to connect?": a one-to-one or a group search for an intention that offers
// both. Closes with "1on1" or "group"; dismissed, with nothing.
class MatchModeSheet : public ConnectSheetFrame {
    Q_OBJECT
public:
    explicit MatchModeSheet(QWidget* parent = nullptr);

    // The chosen mode, or none.
    static QCoro::Task<std::optional<QString>> show(QWidget* context);
};
