/*
 * Builds and shows a card that explains a refund and offers two ways on. show() wraps the caller's
 * callbacks so that each closes the dialog through a shared CallModal handle before it runs, then
 * constructs the widget and waits on CallModal::open(). The constructor lays out badge, texts,
 * amount pill and buttons, taking its wording from the static text methods; paintEvent() draws the
 * card behind them. The light or dark choice is read once at construction and used by both, so an
 * open dialog keeps its palette.
 */
#include "app/features/call/native_room/grace_period_refund_dialog.h"

#include "app/core/design/talvio_theme.h"
#include "app/features/call/native_room/call_modal.h"
#include "app/features/call/native_room/call_modal_badge.h"
#include "app/features/call/native_room/call_modal_style.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/widgets/modals/dialog_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Word wrap makes a label's height depend on its width, which is why sizeHint() asks for the
// height at a given width.
QLabel* refundLabel(const QString& text, const QColor& colour, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(colour)));
    return label;
}

// The fill and ink are passed in, while radius and font size come from DialogStyle, so these
// buttons share those measures with the app's other dialogs.
QPushButton* refundButton(const QString& text, const QColor& fill, const QColor& ink, QWidget* parent)
{
    const DialogStyle& dialog = DialogStyle::standard();
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(50);
    // The two-string arg() fills %1 and %2 together; the single calls after it fill the lowest
    // number left, %3 and then %4. Their order matters, not where the markers stand in the text.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: %3px; background: %1; color: %2; "
                                         "font-size: %4px; font-weight: 600; padding: 0 16px; }")
                              .arg(cssColor(fill), cssColor(ink))
                              .arg(dialog.actionRadius)
                              .arg(dialog.actionFontSize));
    return button;
}

} // namespace

GracePeriodRefundDialog::GracePeriodRefundDialog(
    Content content, std::function<void()> onFindNewMatch, std::function<void()> onGoHome, QWidget* parent)
    : QWidget(parent)
    , m_dark(TalvioTheme::isDark())
{
    const CallModalStyle& style = CallModalStyle::standard();
    const DialogStyle& dialog = DialogStyle::standard();
    setObjectName(QStringLiteral("gracePeriodRefundDialog"));
    // Leaves the corners outside the rounded card see-through, since paintEvent() fills only the
    // card.
    setAttribute(Qt::WA_TranslucentBackground);
    // Only the light card casts a shadow; the dark one is set off by the thin border drawn in
    // paintEvent(). The widget takes ownership of the effect.
    if (!m_dark) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(30);
        shadow->setOffset(0, 8);
        shadow->setColor(style.refundShadowLight);
        setGraphicsEffect(shadow);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 20);
    // No automatic spacing: the gaps between the parts are the addSpacing() calls, so a new row
    // needs its own.
    layout->setSpacing(0);
    auto* badge = new CallModalBadge(style.accentBadge, [colour = style.accent](QPainter& painter, const QRectF& rect) {
        MaterialIcons::paint(painter, rect, MaterialIcon::monetization_on, colour);
    });
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    // titleInk also colours the text of the "Go Home" button, so it has to stay readable on the
    // secondary fill of the same palette.
    const QColor titleInk = m_dark ? style.refundTitleDark : style.refundTitleLight;
    const QColor textInk = m_dark ? style.refundTextDark : style.refundTextLight;
    auto* titleLabel = refundLabel(title(content.accepted), titleInk, dialog.titleFontSize, QFont::Bold, this);
    titleLabel->setObjectName(QStringLiteral("refundTitle"));
    layout->addWidget(titleLabel);
    layout->addSpacing(8);
    auto* text = refundLabel(explanation(content), textInk, dialog.messageFontSize, QFont::Normal, this);
    text->setObjectName(QStringLiteral("refundText"));
    layout->addWidget(text);
    layout->addSpacing(16);

    auto* pill = new QWidget(this);
    pill->setObjectName(QStringLiteral("refundPill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setFixedHeight(style.pillHeight);
    // Limited by object name to the pill itself, so the icon and amount inside do not get the
    // background. The radius is half the height, 18 for 36, for round ends.
    pill->setStyleSheet(QStringLiteral("#refundPill { background: %1; border-radius: %2px; }")
                            .arg(cssColor(style.refundPill))
                            .arg(style.pillHeight / 2));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(14, 0, 16, 0);
    pillRow->setSpacing(6);
    pillRow->addWidget(new MaterialIconView(MaterialIcon::monetization_on, style.pillIconSize, style.coinGold, pill));
    // The plus sign is added here, and formatCoinAmount() is the same formatter that refundLine()
    // uses, so the pill and the sentence show the amount alike.
    auto* amount = refundLabel(QStringLiteral("+") + VideoRoomScreenV2::formatCoinAmount(content.amount),
        style.coinGold, style.pillFontSize, QFont::Bold, pill);
    amount->setObjectName(QStringLiteral("refundAmount"));
    pillRow->addWidget(amount);
    // Without the alignment the layout would stretch the pill across the card.
    layout->addWidget(pill, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto* primary = refundButton(QStringLiteral("Find New Match"), dialog.accent, dialog.onAccent, this);
    primary->setObjectName(QStringLiteral("refundFindNewMatch"));
    layout->addWidget(primary);
    layout->addSpacing(10);
    auto* secondary = refundButton(
        QStringLiteral("Go Home"), m_dark ? style.refundSecondaryDark : style.refundSecondaryLight, titleInk, this);
    secondary->setObjectName(QStringLiteral("refundGoHome"));
    layout->addWidget(secondary);
    // The buttons only call what they were given and do not close the dialog themselves; show()
    // passes callbacks that do. An empty callback makes the press do nothing.
    connect(primary, &QPushButton::clicked, this, [onFindNewMatch] {
        if (onFindNewMatch)
            onFindNewMatch();
    });
    connect(secondary, &QPushButton::clicked, this, [onGoHome] {
        if (onGoHome)
            onGoHome();
    });
}

QString GracePeriodRefundDialog::title(bool accepted)
{
    return accepted ? QStringLiteral("Coins Refunded!") : QStringLiteral("Refund Credited");
}

// The singular is used for exactly 1; 0, 0.5 and 2 all take "coins".
QString GracePeriodRefundDialog::refundLine(double amount)
{
    return QStringLiteral("As part of our grace period policy, we've refunded your ")
        + VideoRoomScreenV2::formatCoinAmount(amount) + QLatin1Char(' ')
        + (amount == 1 ? QStringLiteral("coin") : QStringLiteral("coins")) + QLatin1Char('.');
}

// An empty partner name falls back to a neutral subject: with 12 seconds the text starts "Your
// match left the call only 12 seconds after the extension." A blank line then separates it from
// the refund sentence.
QString GracePeriodRefundDialog::explanation(const Content& content)
{
    const QString name = content.partnerName.isEmpty() ? QStringLiteral("Your match") : content.partnerName;
    return name + QStringLiteral(" left the call only ") + QString::number(content.elapsedSeconds)
        + QStringLiteral(" seconds after the extension.\n\n") + refundLine(content.amount);
}

QSize GracePeriodRefundDialog::sizeHint() const
{
    // The width is fixed and the height follows from the wrapped text: 340 less the 24 px side
    // margins leaves 292 for the labels. heightForWidth() gives -1 when the layout has no such
    // dependence, and the layout's own hint is used instead.
    const int width = CallModalStyle::standard().refundWidth;
    const int height = heightForWidth(width);
    return QSize(width, height > 0 ? height : layout()->sizeHint().height());
}

void GracePeriodRefundDialog::paintEvent(QPaintEvent*)
{
    const CallModalStyle& style = CallModalStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 px border, which is centred on the outline, stays
    // whole inside the widget. A 340 px wide card runs from 0.5 to 339.5.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(m_dark ? style.refundCardDark : style.refundCardLight);
    painter.setPen(m_dark ? QPen(style.refundBorderDark, 1) : QPen(Qt::NoPen));
    painter.drawRoundedRect(card, style.refundRadius, style.refundRadius);
}

// The callbacks are taken by value and copied into the button handlers, so they do not depend on
// the caller's own copies while the dialog is open.
QCoro::Task<> GracePeriodRefundDialog::show(
    QWidget* context, Content content, std::function<void()> onFindNewMatch, std::function<void()> onGoHome)
{
    const CallModal::Handle handle = CallModal::handle();
    // The handlers capture the handle while it is still null; open() points it at this dialog
    // before showing it.
    auto* dialog = new GracePeriodRefundDialog(
        std::move(content),
        [handle, onFindNewMatch] {
            // Closing comes first, so onFindNewMatch can navigate without this dialog on top. If
            // the dialog is already gone, close() does nothing and the callback still runs.
            CallModal::close(handle);
            if (onFindNewMatch)
                onFindNewMatch();
        },
        [handle, onGoHome] {
            CallModal::close(handle);
            if (onGoHome)
                onGoHome();
        });
    // Both buttons close without a result, so there is nothing to return; the choice is known only
    // from which callback ran.
    co_await CallModal::open(context, dialog, handle);
}
