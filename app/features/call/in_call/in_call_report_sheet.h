#pragma once

#include "app/features/call/in_call/in_call_sheet.h"
#include "app/features/call/in_call/report_block_feature.h"

// The call's report sheet: why the partner is reported, one tap per reason, or Cancel.
class InCallReportSheet : public InCallSheet {
    Q_OBJECT
public:
    InCallReportSheet(
        const QString& partnerName, const QList<ReportBlockFeature::Reason>& reasons, QWidget* parent = nullptr);

signals:
    void reasonChosen(const QString& label);
};
