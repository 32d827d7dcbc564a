/*
 * Shows one of three states in a scroll area: a spinner, an error with "Retry", or the wallet with
 * its products. Each show method starts with clear(), which puts in an empty page and resets what
 * the accessors report, so nothing of the previous state lingers. showWallet() creates one row per
 * product and fixes its covered or grey look from the balance it is given, so a new balance needs
 * a new call. Retries and taps leave through the two callbacks; the view requests nothing itself.
 */
#include "app/features/coins/credits_wallet_view.h"

#include "app/core/design/styled_text.h"
#include "app/features/coins/credits_wallet_style.h"
#include "app/models/coins_balance.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// With these sizes the icon box has (76 - 44) / 2 = 16 free above and below, and the icon (44 -
// 26) / 2 = 9 on each side within it.
constexpr int kRowHeight = 76;
constexpr int kRowIcon = 26;
constexpr int kRowIconBox = 44;
constexpr int kChevron = 20;

StyledText* walletText(const QString& text, const TextStyle& style, QWidget* parent, bool centred = false)
{
    auto* label = new StyledText(text, style, parent);
    // Wrapping lets long texts, such as an error message, grow downwards instead of widening the
    // page.
    label->setWordWrap(true);
    label->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A rounded card in the theme's card colour.
class WalletCard final : public QWidget {
public:
    explicit WalletCard(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const CreditsWalletStyle style = CreditsWalletStyle::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style.cardBorder, 1));
        painter.setBrush(style.card);
        // The outline is centred on its path, so the inset of half a pixel keeps the 1 wide line
        // whole inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.cardRadius, style.cardRadius);
    }
};

// The returned layout has no parent yet: the caller must add it to a layout of the same parent the
// icon and title were given.
QHBoxLayout* iconTitleRow(
    MaterialIcon icon, const QString& title, const TextStyle& style, const QColor& colour, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new MaterialIconView(icon, 24, colour, parent));
    row->addWidget(walletText(title, style, parent), 1);
    return row;
}

} // namespace

const QList<CreditsRedeemOption>& CreditsRedeemOption::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The cost feeds the texts and the covered check, while a redemption sends just the
    // product code.
    static const QList<CreditsRedeemOption> options = {
        { QStringLiteral("premium_7d"), QStringLiteral("7 Days Premium"), QStringLiteral("Access all premium features"),
            MaterialIcon::workspace_premium, 100 },
        { QStringLiteral("premium_30d"), QStringLiteral("30 Days Premium"), QStringLiteral("Extended premium access"),
            MaterialIcon::workspace_premium, 350 },
        { QStringLiteral("voice_7d"), QStringLiteral("Voice Mode 7 Days"),
            QStringLiteral("Advanced voice conversations"), MaterialIcon::mic, 200 },
    };
    return options;
}

int CreditsRedeemOption::costOf(const QString& productCode)
{
    for (const CreditsRedeemOption& option : all()) {
        if (option.productCode == productCode)
            return option.cost;
    }
    // An unknown code costs 0, so a caller cannot take 0 as the price of a real product; the
    // listed ones all cost more.
    return 0;
}

// Delegates to the coin balance's formatter, so credits and coins are written alike.
QString CreditsWalletBalance::amountText(double amount)
{
    return CoinsBalance::amountText(amount);
}

CreditsOptionRow::CreditsOptionRow(
    CreditsRedeemOption option, bool covered, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_option(std::move(option))
    , m_covered(covered)
{
    // An uncovered row stays enabled too: its tap opens the dialog, which then explains that the
    // credits do not suffice.
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kRowHeight);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

// One colour for the icon, its wash, the cost and the chevron; the border uses it just when
// covered.
QColor CreditsOptionRow::tint() const
{
    const CreditsWalletStyle style = CreditsWalletStyle::current();
    return m_covered ? style.accent : style.unavailable;
}

QSize CreditsOptionRow::sizeHint() const
{
    return QSize(320, kRowHeight);
}

void CreditsOptionRow::paintEvent(QPaintEvent*)
{
    const CreditsWalletStyle style = CreditsWalletStyle::current();
    const QColor colour = tint();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_covered ? colour : style.cardBorder, m_covered ? 1.5 : 1.0));
    painter.setBrush(style.card);
    // The inset of 1 leaves room for half of the thicker 1.5 border, 0.75, which would otherwise
    // be cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), style.cardRadius, style.cardRadius);

    const QRectF iconBox(style.padding, (height() - kRowIconBox) / 2.0, kRowIconBox, kRowIconBox);
    // A copy, because the full colour is still needed for the icon, cost and chevron.
    QColor wash = colour;
    wash.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(iconBox, 12, 12);
    MaterialIcons::paint(painter,
        iconBox.adjusted((kRowIconBox - kRowIcon) / 2.0, (kRowIconBox - kRowIcon) / 2.0,
            -(kRowIconBox - kRowIcon) / 2.0, -(kRowIconBox - kRowIcon) / 2.0),
        m_option.icon, colour);

    const QString cost = QStringLiteral("%1 credits").arg(m_option.cost);
    const QFontMetrics costMetrics(style.cost.font());
    // Laid out from the right edge: in a row 320 wide with padding 16 the chevron starts at 320 -
    // 16 - 20 = 284.
    const double chevronLeft = width() - style.padding - kChevron;
    MaterialIcons::paint(painter, QRectF(chevronLeft, (height() - kChevron) / 2.0, kChevron, kChevron),
        MaterialIcon::chevron_right, colour);

    // The title and the cost share the upper line; the subtitle runs below both.
    const double textLeft = iconBox.right() + 12;
    // In the same row the text runs from 16 + 44 + 12 = 72 to 276, a width of 204.
    const double textRight = chevronLeft - 8;
    const QFontMetrics titleMetrics(style.optionTitle.font());
    // The upper line ends at mid-height and the subtitle starts 2 below it, so the pair stays
    // centred whatever the font's height.
    const QRectF upper(textLeft, height() / 2.0 - titleMetrics.height(), textRight - textLeft, titleMetrics.height());
    const double costWidth = costMetrics.horizontalAdvance(cost);
    painter.setFont(style.cost.font());
    painter.setPen(colour);
    painter.drawText(upper, Qt::AlignRight | Qt::AlignBottom, cost);
    // The cost is never shortened; the title gets what is left after a gap of 8. A cost 80 wide in
    // a line of 204 leaves 116, and a longer title ends in an ellipsis.
    const double titleWidth = upper.width() - costWidth - 8;
    painter.setFont(style.optionTitle.font());
    painter.setPen(m_covered ? style.optionTitle.color : style.unavailable);
    painter.drawText(QRectF(upper.left(), upper.top(), titleWidth, upper.height()), Qt::AlignLeft | Qt::AlignBottom,
        titleMetrics.elidedText(m_option.title, Qt::ElideRight, int(titleWidth)));
    const QFontMetrics subtitleMetrics(style.optionSubtitle.font());
    painter.setFont(style.optionSubtitle.font());
    painter.setPen(m_covered ? style.optionSubtitle.color : style.unavailable);
    painter.drawText(QRectF(textLeft, height() / 2.0 + 2, upper.width(), subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop,
        subtitleMetrics.elidedText(m_option.subtitle, Qt::ElideRight, int(upper.width())));
}

CreditsWalletView::CreditsWalletView(
    std::function<void()> onRetry, std::function<void(const CreditsRedeemOption&)> onOption, QWidget* parent)
    : QWidget(parent)
    , m_onRetry(std::move(onRetry))
    , m_onOption(std::move(onOption))
{
    // The scroll area must exist before showLoading(), which places its content there. Starting
    // with the spinner also means m_content and m_column are set from the beginning.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    layout->addWidget(m_scroll);
    showLoading();
}

void CreditsWalletView::clear()
{
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    const int padding = CreditsWalletStyle::current().padding;
    // The bottom margin is doubled, 32 for a padding of 16, so the last row ends clear of the edge
    // when scrolled down.
    m_column->setContentsMargins(padding, padding, padding, padding * 2);
    m_column->setSpacing(padding);
    setClearScrollContent(m_scroll, m_content);
    // These pointed into the previous page, so they are dropped together with its texts.
    m_spinner = nullptr;
    m_retry = nullptr;
    m_error.clear();
    m_balanceText.clear();
    m_totalsText.clear();
    m_rows.clear();
}

void CreditsWalletView::showLoading()
{
    clear();
    const CreditsWalletStyle style = CreditsWalletStyle::current();
    m_column->addStretch(1);
    m_spinner = new CircularProgressIndicator(style.spinner, 4.0, 36.0, m_content);
    m_column->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_column->addStretch(1);
    // Resizable content grows to the viewport, which gives the two stretches room to centre the
    // spinner.
    m_scroll->setWidgetResizable(true);
}

void CreditsWalletView::showError(const QString& error)
{
    clear();
    const CreditsWalletStyle style = CreditsWalletStyle::current();
    m_error = error;
    m_column->addStretch(1);
    m_column->addWidget(
        new MaterialIconView(MaterialIcon::error_outline, 48, style.error, m_content), 0, Qt::AlignCenter);
    m_column->addWidget(walletText(QStringLiteral("Error: ") + error, style.errorText, m_content, true));
    // The button gets a copy of the callback, so m_onRetry is still there for the next error.
    auto* retry = new FilledButton(QStringLiteral("Retry"), m_onRetry, style.accentButton(44, 12), m_content);
    m_retry = retry;
    m_column->addWidget(retry, 0, Qt::AlignCenter);
    m_column->addStretch(1);
}

QString CreditsWalletView::totalsFor(const CreditsWalletBalance& wallet)
{
    // Both values go into one arg() call, which fills the places in a single pass and does not
    // look for markers inside the inserted texts.
    return QStringLiteral("Total earned: %1 • Spent: %2")
        .arg(CreditsWalletBalance::amountText(wallet.earned), CreditsWalletBalance::amountText(wallet.spent));
}

void CreditsWalletView::showWallet(const CreditsWalletBalance& wallet)
{
    clear();
    const CreditsWalletStyle style = CreditsWalletStyle::current();
    // The texts are kept as shown, and the labels below are made from them, so the two cannot
    // differ.
    m_balanceText = CreditsWalletBalance::amountText(wallet.balance);
    m_totalsText = totalsFor(wallet);

    auto* balanceCard = new WalletCard(m_content);
    auto* balance = new QVBoxLayout(balanceCard);
    balance->setContentsMargins(20, 20, 20, 20);
    balance->setSpacing(6);
    balance->addLayout(iconTitleRow(MaterialIcon::account_balance_wallet, QStringLiteral("Current Balance"),
        style.balanceLabel, style.accent, balanceCard));
    balance->addWidget(walletText(m_balanceText, style.balance, balanceCard));
    balance->addWidget(walletText(m_totalsText, style.totals, balanceCard));
    m_column->addWidget(balanceCard);

    auto* earnCard = new WalletCard(m_content);
    auto* earn = new QVBoxLayout(earnCard);
    earn->setContentsMargins(20, 18, 20, 18);
    earn->setSpacing(8);
    earn->addLayout(iconTitleRow(
        MaterialIcon::trending_up, QStringLiteral("How to Earn Credits"), style.cardTitle, style.accent, earnCard));
    // The bullets are UTF-8 sequences of several bytes, so the lines need fromUtf8() to come out
    // as single characters.
    for (const char* line : { "• Invite friends using your referral code", "• Complete daily check-ins and milestones",
             "• Participate in community activities", "• Premium subscriptions earn bonus credits" })
        earn->addWidget(walletText(QString::fromUtf8(line), style.line, earnCard));
    m_column->addWidget(earnCard);

    m_column->addSpacing(4);
    m_column->addWidget(walletText(QStringLiteral("Redeem with Credits"), style.heading, m_content));
    for (const CreditsRedeemOption& option : CreditsRedeemOption::all()) {
        // The lambda holds its own copy of the option, so a tap does not depend on this loop's
        // variable.
        auto* row = new CreditsOptionRow(
            option, wallet.covers(option.cost), [this, option] { m_onOption(option); }, m_content);
        m_rows.append(row);
        m_column->addWidget(row);
    }
    m_column->addStretch(1);
}

// The pointer is set by showLoading() alone and reset by clear(), so it doubles as the loading
// flag.
bool CreditsWalletView::isShowingSpinner() const
{
    return m_spinner != nullptr;
}

// Empty unless the error page is the one showing, since clear() wipes it.
QString CreditsWalletView::errorText() const
{
    return m_error;
}

// The page colour is read at each paint, so a repaint after a theme change picks up the new one.
void CreditsWalletView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), CreditsWalletStyle::current().page);
}
