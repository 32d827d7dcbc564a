/*
 * Builds the pages of the get-coins sheet: the pack list, the promo code entry and the wait for
 * the browser checkout. Each page is a column of child widgets whose taps run callbacks given to
 * its constructor; the pages themselves send no request and choose no page. State comes back
 * through setters such as setPurchasing, setRedeeming and setError, which only change what is
 * shown and which controls respond. While a request runs, the close or back button is given an
 * empty action, and its real one is kept in a member to be restored afterwards.
 */
#include "app/features/coins/get_coins_views.h"

#include "app/core/design/styled_text.h"
#include "app/features/coins/get_coins_style.h"
#include "app/features/coins/get_coins_widgets.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kTopPadding = 12;
constexpr int kBottomPadding = 28;
constexpr double kHeaderIconSize = 20.0;

// Shared by "Redeem Code" and "Refresh Balance". The disabled colours equal the normal ones, so a
// disabled button does not change colour.
FilledButton::Style sheetButtonStyle()
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    FilledButton::Style button;
    button.fill = style.accent;
    button.disabledFill = style.accent;
    button.foreground = style.foreground;
    button.disabledForeground = style.foreground;
    button.loaderColor = style.foreground;
    button.height = style.buttonHeight;
    button.radius = style.buttonRadius;
    button.label = style.button;
    button.fullWidth = true;
    button.haptic = true;
    return button;
}

// The layout is installed on view, which then owns it. Spacing is 0, so the vertical gaps come
// only from the addSpacing calls: the last pack card's 12 plus the 4 after the loop put 16 above
// the footnote.
QVBoxLayout* sheetColumn(QWidget* view)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(style.sidePadding, kTopPadding, style.sidePadding, kBottomPadding);
    column->setSpacing(0);
    return column;
}

// The handle centred on a row with a round button in one corner (or none).
QWidget* headerRow(RoundIconButton* button, bool buttonOnRight, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const int side = GetCoinsStyle::standard().closeButton;
    // Both side boxes have the button's size even when empty. With equal widths and equal
    // stretches the handle stays centred whichever corner holds the button, and the row keeps its
    // height when there is none.
    auto* start = new QWidget(row);
    auto* end = new QWidget(row);
    start->setFixedSize(side, side);
    end->setFixedSize(side, side);
    if (button) {
        // cornerButton passes no parent, so this is where the button gets its owner. It sits in
        // the box without a layout, hence the explicit move to the box's corner.
        button->setParent(buttonOnRight ? end : start);
        button->move(0, 0);
    }
    layout->addWidget(start, 0, Qt::AlignTop);
    layout->addStretch(1);
    layout->addWidget(GetCoinsWidgets::handle(row), 0, Qt::AlignTop);
    layout->addStretch(1);
    layout->addWidget(end, 0, Qt::AlignTop);
    return row;
}

// The caller must hand the result to headerRow, which gives it a parent.
RoundIconButton* cornerButton(MaterialIcon icon, std::function<void()> onTap)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    auto* button = new RoundIconButton(icon, kHeaderIconSize, style.closeButton, style.foreground, std::move(onTap));
    button->setHapticOnTap(true);
    return button;
}

} // namespace

// Lays the page out from top to bottom. The callbacks in actions are copied into the widgets as
// they are built; only onClose is moved, and only at the end, because the close button needs its
// copy first.
GetCoinsMainView::GetCoinsMainView(Actions actions, QWidget* parent)
    : QWidget(parent)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    auto* column = sheetColumn(this);
    m_close = cornerButton(MaterialIcon::close, actions.onClose);
    m_close->setObjectName(QStringLiteral("getCoinsClose"));
    column->addWidget(headerRow(m_close, true, this));
    column->addWidget(
        GetCoinsWidgets::iconCircle(MaterialIcon::monetization_on, style.coin, this), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(GetCoinsWidgets::label(QStringLiteral("Get More Coins"), style.title, true, this));
    column->addSpacing(12);
    m_chip = new CoinsBalanceChip(this);
    column->addWidget(m_chip, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    for (const CoinsProduct& product : CoinsProduct::catalogue()) {
        // The lambda holds its own copies of onPack and product, so a tap does not depend on the
        // constructor's argument or the loop variable, which are gone by then.
        auto* card = new CoinsPackCard(
            product, [onPack = actions.onPack, product] { onPack(product); }, this);
        m_cards.append(card);
        column->addWidget(card);
        column->addSpacing(style.cardSpacing);
    }
    column->addSpacing(4);
    column->addWidget(GetCoinsWidgets::label(
        QStringLiteral("+15 min extension = 1 coin  •  Unlimited call = 3 coins"), style.footnote, true, this));
    column->addSpacing(8);
    m_promoLink = new CoinsTextLink(QStringLiteral("Promo code?"), style.link, true, actions.onPromo, this);
    column->addWidget(m_promoLink, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_banner = new SubscribeBanner(actions.onSubscribe, this);
    column->addWidget(m_banner);
    // The close button's own action, to give back when the purchase ends.
    m_closeAction = std::move(actions.onClose);
}

void GetCoinsMainView::setBalanceText(const QString& text)
{
    m_chip->setText(text);
}

// Goes over every card on each call, so setPurchasing(false, QString()) is enough to clear the
// spinner and the dimming. With packs A, B and C and A being bought, A shows the spinner at full
// opacity while B and C go inert. If purchasing is true and the id is empty or matches no pack,
// all cards go inert.
void GetCoinsMainView::setPurchasing(bool purchasing, const QString& productId)
{
    for (CoinsPackCard* card : m_cards) {
        const bool buying = !productId.isEmpty() && card->product().id == productId;
        card->setBuying(buying);
        card->setInert(purchasing && !buying);
    }
    // The sheet's close button does nothing of its own during a purchase; m_closeAction is the
    // copy that makes restoring it possible.
    m_close->setOnTap(purchasing ? std::function<void()>() : m_closeAction);
}

// onBack is copied into the button before it is moved into m_backAction; swapping the two lines
// would leave the button with a moved-from function. onRedeem is copied twice, since the Return
// key and the button both run it.
GetCoinsPromoView::GetCoinsPromoView(std::function<void()> onBack, std::function<void()> onRedeem, QWidget* parent)
    : QWidget(parent)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    auto* column = sheetColumn(this);
    m_back = cornerButton(MaterialIcon::arrow_back_ios_new, onBack);
    m_backAction = std::move(onBack);
    column->addWidget(headerRow(m_back, false, this));
    column->addWidget(
        GetCoinsWidgets::iconCircle(MaterialIcon::confirmation_number, style.accent, this), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(GetCoinsWidgets::label(QStringLiteral("Enter Promo Code"), style.title, true, this));
    column->addSpacing(6);
    column->addWidget(
        GetCoinsWidgets::label(QStringLiteral("Enter your code below to redeem coins"), style.body, true, this));
    column->addSpacing(24);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("promoCodeField"));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setPlaceholderText(QStringLiteral("CODE"));
    m_field->setFont(style.field.font());
    m_field->setFixedHeight(64);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, style.muted);
    m_field->setPalette(palette);
    // Every letter is capitalised as it is typed.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end, so its place is saved and put back. Typing b
        // between A and C gives "AbC" with the cursor at 2; it stays at 2 in "ABC" instead of
        // jumping to 3. setText does not emit textEdited, so this handler does not call itself.
        const int cursor = m_field->cursorPosition();
        m_field->setText(text.toUpper());
        m_field->setCursorPosition(cursor);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [onRedeem] { onRedeem(); });
    column->addWidget(m_field);
    column->addSpacing(8);
    m_errorLabel = new StyledText(QString(), style.errorText, this);
    m_errorLabel->setAlignment(Qt::AlignHCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addSpacing(16);
    m_redeem = new FilledButton(QStringLiteral("Redeem Code"), onRedeem, sheetButtonStyle(), this);
    column->addWidget(m_redeem);
    // Gives the field its first style; m_error is still empty, so the border is the normal one.
    restyleField();
}

// Disabling the field also stops the Return key from redeeming again while a request runs. The
// back button loses its action for the same time and gets it back from m_backAction.
void GetCoinsPromoView::setRedeeming(bool redeeming)
{
    m_redeeming = redeeming;
    m_redeem->setLoading(redeeming);
    m_redeem->setCursor(redeeming ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    m_field->setEnabled(!redeeming);
    m_back->setOnTap(redeeming ? std::function<void()>() : m_backAction);
}

// m_error must be set before restyleField, which reads it to pick the border colour.
void GetCoinsPromoView::setError(const QString& error)
{
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
    restyleField();
}

// isVisibleTo(this) asks whether the label would show if this page did, so the error is reported
// even while the page or the whole sheet is hidden. isVisible would give an empty text then.
QString GetCoinsPromoView::errorText() const
{
    return m_errorLabel->isVisibleTo(this) ? m_errorLabel->text() : QString();
}

// Rebuilds the whole style sheet, as the border colour is part of its text. The arg calls fill the
// lowest remaining markers in turn: three colours for %1 to %3, the radius for %4, then two
// colours for %5 and %6. A new marker must keep that order.
void GetCoinsPromoView::restyleField()
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    const QColor border = m_error.isEmpty() ? style.fieldBorder : style.errorBorder;
    QFont font = style.field.font();
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: %4px; padding: 0 12px; selection-background-color: %5; }"
                                          "QLineEdit:disabled { color: %6; }")
                               .arg(cssColor(style.fieldFill), cssColor(style.foreground), cssColor(border))
                               .arg(style.buttonRadius)
                               .arg(cssColor(style.accent), cssColor(style.muted)));
    // The style sheet names no font, so the field's font is set separately, after it.
    m_field->setFont(font);
}

// Has no state of its own: both controls just run their callbacks. The header gets no button, so
// "Back to packs" is this page's way back.
GetCoinsWaitingView::GetCoinsWaitingView(std::function<void()> onRefresh, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    auto* column = sheetColumn(this);
    column->addWidget(headerRow(nullptr, true, this));
    column->addSpacing(8);
    column->addWidget(
        GetCoinsWidgets::iconCircle(MaterialIcon::shopping_cart, style.accent, this), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(GetCoinsWidgets::label(QStringLiteral("Completing Purchase..."), style.title, true, this));
    column->addSpacing(8);
    column->addWidget(
        GetCoinsWidgets::label(QStringLiteral("Complete checkout in the browser tab, then tap Refresh Balance below."),
            style.body, true, this));
    column->addSpacing(28);
    m_refresh = new FilledButton(QStringLiteral("Refresh Balance"), std::move(onRefresh), sheetButtonStyle(), this);
    column->addWidget(m_refresh);
    column->addSpacing(10);
    m_back = new CoinsTextLink(QStringLiteral("Back to packs"), style.body, false, std::move(onBack), this);
    column->addWidget(m_back, 0, Qt::AlignHCenter);
}
