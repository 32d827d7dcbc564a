/*
 * Lays out a badge, a title, a question and one bordered row for each reason in the given list, in
 * list order, then a Cancel row. A tapped reason leaves through reasonChosen as its label text,
 * and Cancel leaves through the base sheet's closeRequested.
 */
#include "app/features/call/in_call/in_call_report_sheet.h"

#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

InCallReportSheet::InCallReportSheet(
    const QString& partnerName, const QList<ReportBlockFeature::Reason>& reasons, QWidget* parent)
    : InCallSheet(true, {}, parent)
{
    const InCallStyle& style = InCallStyle::standard();
    content()->addWidget(InCallIcons::badge(InCallIcon::flag, this), 0, Qt::AlignHCenter);
    auto* title = plainLabel(QStringLiteral("Report ") + partnerName, this);
    title->setFont(style.sheetTitle.font());
    title->setAlignment(Qt::AlignHCenter);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(style.sheetText.name()));
    content()->addWidget(title);
    auto* question = plainLabel(QStringLiteral("Why are you reporting this person?"), this);
    question->setFont(style.sheetBody.font());
    question->setAlignment(Qt::AlignHCenter);
    question->setStyleSheet(QStringLiteral("color: %1;").arg(style.sheetMuted.name()));
    content()->addWidget(question);
    content()->addSpacing(4);
    // An empty list adds no reason rows and leaves just the Cancel row below the question.
    for (const ReportBlockFeature::Reason& reason : reasons) {
        QAbstractButton* row = addRow(std::nullopt, reason.label, style.sheetText, true);
        // The label is captured by value, because the list is a reference that may be gone by the
        // time the row is tapped.
        connect(row, &QAbstractButton::clicked, this, [this, label = reason.label] {
            HapticFeedback::mediumImpact();
            emit reasonChosen(label);
        });
    }
    QAbstractButton* cancel = addRow(std::nullopt, QStringLiteral("Cancel"), style.sheetMuted, false);
    // Cancel forwards straight to the signal that Escape and the close button emit, so the owner
    // handles one kind of closing.
    connect(cancel, &QAbstractButton::clicked, this, &InCallSheet::closeRequested);
}
