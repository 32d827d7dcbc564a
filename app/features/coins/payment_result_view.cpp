/*
 * Draws the payment result page from a single PaymentResultState. The constructor builds two
 * columns, one with the spinner and one with the outcome, and setState shows one of them and
 * refills the badge, texts and balance chip. Both columns exist for the whole life of the view, so
 * a new state only changes visibility and contents. The text getters answer from that same state
 * and visibility, and report what the user would see rather than what a hidden label holds.
 */
#include "app/features/coins/payment_result_view.h"

#include "app/core/design/styled_text.h"
#include "app/features/coins/payment_result_style.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The round badge of the outcome: its icon on a light tint of its colour.
class PaymentResultView::OutcomeBadge : public QWidget {
public:
    explicit OutcomeBadge(QWidget* parent)
        : QWidget(parent)
    {
        const int size = PaymentResultStyle::standard().badgeSize;
        setFixedSize(size, size);
    }

    void setSuccess(bool success)
    {
        m_success = success;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PaymentResultStyle& style = PaymentResultStyle::standard();
        const QColor colour = m_success ? style.success : style.cancelled;
        QColor tint = colour;
        // Only the copy is made translucent; the icon below is painted with the full colour.
        tint.setAlphaF(style.badgeTintOpacity);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF(rect()));
        const double icon = style.badgeIconSize;
        // Centres the icon: a badge of 104 with an icon of 60 leaves (104 - 60) / 2 = 22 on each
        // side.
        const QRectF iconRect((width() - icon) / 2, (height() - icon) / 2, icon, icon);
        MaterialIcons::paint(
            painter, iconRect, m_success ? MaterialIcon::check_circle_rounded : MaterialIcon::cancel, colour);
    }

private:
    bool m_success = true;
};

// The rounded chip with a coin and the balance.
class PaymentResultView::BalanceChip : public QWidget {
public:
    explicit BalanceChip(QWidget* parent)
        : QWidget(parent)
    {
    }

    void setText(const QString& text)
    {
        m_text = text;
        // The preferred width depends on the text, so the layout has to ask for sizeHint again; a
        // repaint alone would keep the old width.
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }

    QSize sizeHint() const override
    {
        const PaymentResultStyle& style = PaymentResultStyle::standard();
        const QFontMetrics metrics(style.chipText.font());
        // Padding, icon, gap and text side by side: a text 120 wide gives 18 * 2 + 22 + 10 + 120 =
        // 188, and the height is 22 * 2 = 44. paintEvent lays out its parts with the same numbers,
        // so the two must change together.
        return QSize(
            kPaddingX * 2 + style.chipIconSize + kGap + metrics.horizontalAdvance(m_text), style.chipRadius * 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PaymentResultStyle& style = PaymentResultStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style.chipBorder, 1));
        painter.setBrush(style.chipFill);
        // The one pixel pen is centred on the outline, so half a pixel of inset keeps the whole
        // border inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A radius of half the height makes the ends full half circles, whatever height the layout
        // grants.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const double icon = style.chipIconSize;
        MaterialIcons::paint(
            painter, QRectF(kPaddingX, (height() - icon) / 2, icon, icon), MaterialIcon::monetization_on, style.coin);
        painter.setFont(style.chipText.font());
        painter.setPen(style.chipText.color);
        // The text starts at 18 + 22 + 10 = 50 and gets what is left before the right padding: 188
        // - 36 - 22 - 10 = 120, exactly the width measured in sizeHint.
        painter.drawText(QRectF(kPaddingX + icon + kGap, 0, width() - kPaddingX * 2 - icon - kGap, height()),
            Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    static constexpr int kPaddingX = 18;
    static constexpr int kGap = 10;
    QString m_text;
};

namespace {

const QString kProcessing = QStringLiteral("Processing your payment...");

// Starts empty, for setText to fill later; wrapping lets a long message grow downwards inside the
// side margins.
StyledText* centredText(const TextStyle& style, QWidget* parent)
{
    auto* text = new StyledText(QString(), style, parent);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    return text;
}

FilledButton::Style continueButtonStyle()
{
    const PaymentResultStyle& style = PaymentResultStyle::standard();
    FilledButton::Style button;
    button.fill = style.buttonFill;
    // The disabled colours repeat the enabled ones, so the button looks the same in both states.
    button.disabledFill = style.buttonFill;
    button.foreground = style.buttonText;
    button.disabledForeground = style.buttonText;
    button.height = style.buttonHeight;
    button.radius = style.buttonRadius;
    button.label = style.buttonLabel;
    button.fullWidth = true;
    return button;
}

} // namespace

PaymentResultView::PaymentResultView(std::function<void()> onContinue, QWidget* parent)
    : QWidget(parent)
{
    const PaymentResultStyle& style = PaymentResultStyle::standard();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(style.sideMargin, 0, style.sideMargin, 0);
    // This stretch and its twin at the end share the spare height equally, which centres whichever
    // column is visible; a hidden column takes no space in the layout.
    page->addStretch(1);

    m_loadingColumn = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loadingColumn);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(24);
    m_spinner = new CircularProgressIndicator(style.spinner, 4.0, 44.0, m_loadingColumn);
    loading->addWidget(m_spinner, 0, Qt::AlignHCenter);
    auto* processing = centredText(style.loading, m_loadingColumn);
    processing->setText(kProcessing);
    loading->addWidget(processing);
    page->addWidget(m_loadingColumn);

    m_resultColumn = new QWidget(this);
    auto* result = new QVBoxLayout(m_resultColumn);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(0);
    m_badge = new OutcomeBadge(m_resultColumn);
    result->addWidget(m_badge, 0, Qt::AlignHCenter);
    result->addSpacing(32);
    m_title = centredText(style.title, m_resultColumn);
    result->addWidget(m_title);
    result->addSpacing(14);
    m_message = centredText(style.message, m_resultColumn);
    result->addWidget(m_message);
    m_chip = new BalanceChip(m_resultColumn);
    result->addSpacing(28);
    result->addWidget(m_chip, 0, Qt::AlignHCenter);
    result->addSpacing(40);
    m_continue
        = new FilledButton(QStringLiteral("Continue"), std::move(onContinue), continueButtonStyle(), m_resultColumn);
    result->addWidget(m_continue);
    page->addWidget(m_resultColumn);
    page->addStretch(1);

    // Applies the default state, so the page opens on the spinner. It has to follow the
    // construction of every child, as setState uses them unchecked.
    setState(m_state);
}

// Fills the result column even while it is hidden, so nothing from an earlier state remains when
// it appears. An absent balance hides the chip and clears its text, whereas a balance of 0 is
// still shown.
void PaymentResultView::setState(const PaymentResultState& state)
{
    m_state = state;
    m_loadingColumn->setVisible(state.isLoading);
    m_resultColumn->setVisible(!state.isLoading);
    m_badge->setSuccess(state.isSuccess);
    m_title->setText(state.isSuccess ? QStringLiteral("Payment Successful!") : QStringLiteral("Payment Cancelled"));
    m_message->setText(state.message);
    m_chip->setVisible(state.currentBalance.has_value());
    m_chip->setText(state.currentBalance ? balanceText(*state.currentBalance) : QString());
}

QString PaymentResultView::balanceText(double balance)
{
    // The whole coins; an amount beyond any real balance is held at the limit rather than wrapped.
    const double whole = std::isfinite(balance) ? std::clamp(std::trunc(balance), -1e15, 1e15) : 0.0;
    // The cast is defined because the value was bounded first: 12.9 becomes 12, -3.7 becomes -3,
    // 1e20 is held at 1e15, and NaN or infinity gives 0.
    return QStringLiteral("Balance: %1 coins").arg(static_cast<qint64>(whole));
}

QString PaymentResultView::titleText() const
{
    // While loading, the hidden title already reads "Payment Cancelled", because isSuccess
    // defaults to false; the empty string keeps that from being reported.
    return m_state.isLoading ? QString() : m_title->text();
}

QString PaymentResultView::messageText() const
{
    return m_state.isLoading ? kProcessing : m_message->text();
}

QString PaymentResultView::chipText() const
{
    // isVisibleTo ignores whether the view itself is on screen, so this works before the page is
    // shown. It is also false when the chip's column is hidden.
    return m_chip->isVisibleTo(this) ? m_chip->text() : QString();
}

bool PaymentResultView::isShowingSpinner() const
{
    // The spinner is never hidden itself; the answer follows from the visibility of its column.
    return m_spinner->isVisibleTo(this);
}

void PaymentResultView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), PaymentResultStyle::standard().page);
}
