/*
 * Builds a bottom sheet from a title and two rows, and turns each row's click into a light haptic
 * tap followed by a signal. It carries out neither action itself: whoever connects to the signals
 * does, and no click here closes the sheet.
 */
#include "app/features/call/in_call/in_call_options_sheet.h"

#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

// The empty sizing has no initial share, so the sheet takes its content's height and its handle
// cannot resize it.
InCallOptionsSheet::InCallOptionsSheet(const QString& partnerName, QWidget* parent)
    : InCallSheet(true, {}, parent)
{
    const InCallStyle& style = InCallStyle::standard();
    auto* title = plainLabel(QStringLiteral("Options"), this);
    title->setFont(style.sheetTitle.font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(style.sheetText.name()));
    content()->addWidget(title);
    content()->addSpacing(4);
    QAbstractButton* report = addRow(InCallIcon::flag, QStringLiteral("Report ") + partnerName, style.danger, false);
    QAbstractButton* block = addRow(InCallIcon::block, QStringLiteral("Block ") + partnerName, style.danger, false);
    connect(report, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::lightImpact();
        emit reportChosen();
    });
    connect(block, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::lightImpact();
        emit blockChosen();
    });
}
