/*
 * Lays out the confirmation card from top to bottom: title, product lines, an optional warning and
 * the two buttons. Whether the balance covers the cost is decided once, in the constructor, and
 * drives both the warning and the state of "Redeem". The dialog neither closes itself nor redeems
 * anything; both buttons just run the callbacks they were given, so the caller has to close it.
 */
#include "app/features/coins/credits_redeem_dialog.h"

#include "app/core/design/styled_text.h"
#include "app/features/coins/credits_wallet_style.h"
#include "app/features/coins/credits_wallet_view.h"
#include "app/features/coins/get_coins_widgets.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kRedeemDialogWidth = 320;

// The light red box with its warning.
class InsufficientBox final : public QWidget {
public:
    // The text takes the stretch, so the icon keeps its size at the left and the warning gets the
    // remaining width.
    explicit InsufficientBox(QWidget* parent)
        : QWidget(parent)
    {
        const CreditsWalletStyle style = CreditsWalletStyle::current();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        row->addWidget(new MaterialIconView(MaterialIcon::warning_amber_outlined, 20, style.error, this));
        auto* text = new StyledText(QStringLiteral("Insufficient credits"), style.errorText, this);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CreditsWalletStyle::current().warningFill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

CreditsRedeemDialog::CreditsRedeemDialog(const CreditsRedeemOption& option, double balance,
    std::function<void()> onCancel, std::function<void()> onRedeem, QWidget* parent)
    : QWidget(parent)
{
    const CreditsWalletStyle style = CreditsWalletStyle::current();
    setObjectName(QStringLiteral("creditsRedeemDialog"));
    // Only the width is fixed; the height follows the content. The side margins of 24 leave 272
    // for the lines, which wrap there.
    setFixedWidth(kRedeemDialogWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);

    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(new MaterialIconView(MaterialIcon::confirmation_number, 24, style.accent, this));
    title->addWidget(new StyledText(QStringLiteral("Confirm Redemption"), style.dialogTitle, this), 1);
    column->addLayout(title);
    column->addSpacing(4);

    // Kept as a member so that lines() returns the very texts the labels show.
    m_lines = { option.title, QStringLiteral("Cost: %1 credits").arg(option.cost),
        QStringLiteral("Your balance: %1 credits").arg(CreditsWalletBalance::amountText(balance)) };
    for (int i = 0; i < m_lines.size(); ++i) {
        TextStyle text = style.dialogBody;
        // The product's title stands out from the cost and balance lines, which keep the body
        // weight of 400.
        if (i == 0)
            text.fontWeight = 600;
        auto* label = new StyledText(m_lines[i], text, this);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    const bool covered = CreditsWalletBalance { .balance = balance }.covers(option.cost);
    if (!covered) {
        // Stays null when the balance suffices, which is what showsInsufficientCredits() tests.
        m_insufficient = new InsufficientBox(this);
        column->addWidget(m_insufficient);
    }
    column->addSpacing(8);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    // The button style's own text is white and would vanish on the white card, so the link takes
    // the grey.
    TextStyle cancelText = style.button;
    cancelText.color = style.unavailable;
    m_cancel = new CoinsTextLink(QStringLiteral("Cancel"), cancelText, false, std::move(onCancel), this);
    actions->addWidget(m_cancel);
    m_redeem = new FilledButton(QStringLiteral("Redeem"), std::move(onRedeem), style.accentButton(40, 10), this);
    m_redeem->setDisabledFlag(!covered);
    actions->addWidget(m_redeem);
    column->addLayout(actions);
}

// Paints just the rounded card; the corners outside the radius of 20 stay unpainted.
void CreditsRedeemDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CreditsWalletStyle::current().dialogCard);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}
