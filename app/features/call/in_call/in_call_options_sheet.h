#pragma once

#include "app/features/call/in_call/in_call_sheet.h"

// The call's "Options" sheet: report or block the partner, by name.
class InCallOptionsSheet : public InCallSheet {
    Q_OBJECT
public:
    explicit InCallOptionsSheet(const QString& partnerName, QWidget* parent = nullptr);

signals:
    void reportChosen();
    void blockChosen();
};
