/*
 * Paints a fixed welcome card by hand, with no child widgets; the title is composed once in the
 * constructor, and nothing here closes the dialog, so whoever shows it has to.
 */
#include "app/features/coins/subscription_success_dialog.h"

#include "app/features/coins/paywall_style.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>

namespace {

// The vertical positions in paintEvent are fixed numbers chosen within this height, so a change
// here needs a look there.
constexpr int kDialogWidth = 300;
constexpr int kDialogHeight = 200;
constexpr int kCheckSize = 56;

} // namespace

SubscriptionSuccessDialog::SubscriptionSuccessDialog(const QString& tierName, QWidget* parent)
    : QWidget(parent)
    , m_title(QStringLiteral("Welcome to %1!").arg(tierName))
{
    setObjectName(QStringLiteral("subscriptionSuccessDialog"));
}

QSize SubscriptionSuccessDialog::sizeHint() const
{
    return QSize(kDialogWidth, kDialogHeight);
}

void SubscriptionSuccessDialog::paintEvent(QPaintEvent*)
{
    const PaywallStyle& style = PaywallStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.successCard);
    painter.drawRoundedRect(QRectF(rect()), style.successRadius, style.successRadius);
    // Centred across the card: at a width of 300 the 56 wide check starts at 122. It spans 28 to
    // 84 downwards, followed by the title from 96 to 128 and the body from 132 to 160.
    MaterialIcons::paint(painter, QRectF((width() - kCheckSize) / 2.0, 28, kCheckSize, kCheckSize),
        MaterialIcon::check_circle_rounded, style.active);
    painter.setFont(style.successTitle.font());
    painter.setPen(style.successTitle.color);
    painter.drawText(QRectF(16, 96, width() - 32, 32), Qt::AlignCenter, m_title);
    painter.setFont(style.successBody.font());
    painter.setPen(style.successBody.color);
    painter.drawText(
        QRectF(16, 132, width() - 32, 28), Qt::AlignCenter, QStringLiteral("Your subscription is now active."));
}
