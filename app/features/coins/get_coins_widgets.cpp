/*
 * Draws the small parts the get-coins pages are made of: the handle, icon circles, text links, the
 * balance chip, pack cards and the subscribe banner. Most paint themselves from
 * GetCoinsStyle::standard() and report a size hint that the page's layout works from. The tappable
 * ones are QAbstractButtons that pass clicked on to a callback given at construction. A pack card
 * also has two states set from outside, buying and inert, which its paint code and its click
 * handler read.
 */
#include "app/features/coins/get_coins_widgets.h"

#include "app/core/design/styled_text.h"
#include "app/features/coins/get_coins_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 4;
constexpr int kChipPaddingX = 16;
constexpr int kChipHeight = 40;
constexpr int kChipIcon = 20;
constexpr int kChipGap = 8;
// Used by the pack cards and the subscribe banner alike, so a change moves the contents of both.
constexpr int kCardPadding = 14;
constexpr int kPriceWidth = 84;
constexpr int kPriceHeight = 38;
constexpr int kSpinnerSize = 18;
constexpr int kSubscribeBannerHeight = 64;
constexpr int kBannerIcon = 22;

class SheetHandle final : public QWidget {
public:
    explicit SheetHandle(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(kHandleWidth, kHandleHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(GetCoinsStyle::standard().handle);
        // A radius of half the height, 2 for a height of 4, makes the ends full half circles.
        painter.drawRoundedRect(QRectF(rect()), kHandleHeight / 2.0, kHandleHeight / 2.0);
    }
};

class IconCircle final : public QWidget {
public:
    IconCircle(MaterialIcon icon, const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        const int size = GetCoinsStyle::standard().iconCircle;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const GetCoinsStyle& style = GetCoinsStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The disc is a copy of the icon's colour with its alpha set to 0.18, so one colour serves
        // both. The icon is centred on it: (72 - 36) / 2 leaves 18 on each side.
        QColor tint = m_colour;
        tint.setAlphaF(0.18);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF(rect()));
        const double icon = style.iconSize;
        MaterialIcons::paint(
            painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), m_icon, m_colour);
    }

private:
    MaterialIcon m_icon;
    QColor m_colour;
};

// Leaves its font and pen set on the painter. Code that draws a shape afterwards must set the pen
// again, or the shape gets an outline in the text's colour.
void drawText(QPainter& painter, const QRectF& box, const TextStyle& style, const QString& text, int flags)
{
    painter.setFont(style.font());
    painter.setPen(style.color);
    painter.drawText(box, flags, text);
}

} // namespace

QWidget* GetCoinsWidgets::handle(QWidget* parent)
{
    return new SheetHandle(parent);
}

QWidget* GetCoinsWidgets::iconCircle(MaterialIcon icon, const QColor& colour, QWidget* parent)
{
    return new IconCircle(icon, colour, parent);
}

QWidget* GetCoinsWidgets::label(const QString& text, const TextStyle& style, bool centred, QWidget* parent)
{
    auto* label = new StyledText(text, style, parent);
    label->setWordWrap(true);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The underline goes into the widget's own font, which sizeHint and paintEvent both read, so
// measured and drawn text agree. m_style is kept for its colour.
CoinsTextLink::CoinsTextLink(
    const QString& text, const TextStyle& style, bool underlined, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QFont font = style.font();
    font.setUnderline(underlined);
    setFont(font);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

// The extra 8 and 12 become 4 on each side and 6 above and below, since the text is drawn centred.
// They also widen the area that can be tapped.
QSize CoinsTextLink::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 8, metrics.height() + 12);
}

void CoinsTextLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_style.color);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

CoinsBalanceChip::CoinsBalanceChip(QWidget* parent)
    : QWidget(parent)
{
}

// The width depends on the text, so updateGeometry makes the layout ask for sizeHint again; update
// alone would repaint the new text at the old width.
void CoinsBalanceChip::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

QSize CoinsBalanceChip::sizeHint() const
{
    const QFontMetrics metrics(GetCoinsStyle::standard().chip.font());
    // The fixed part is 2 * 16 + 20 + 8 = 60, so a text 70 wide gives a chip of 130 by 40.
    return QSize(kChipPaddingX * 2 + kChipIcon + kChipGap + metrics.horizontalAdvance(m_text), kChipHeight);
}

void CoinsBalanceChip::paintEvent(QPaintEvent*)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.faint, 1));
    painter.setBrush(style.tileFill);
    // A pen is centred on the outline, so moving the box in by half its width keeps the 1 px
    // border inside the widget. A radius of half the box height makes the pill shape.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    MaterialIcons::paint(painter, QRectF(kChipPaddingX, (height() - kChipIcon) / 2.0, kChipIcon, kChipIcon),
        MaterialIcon::monetization_on, style.coin);
    drawText(painter, QRectF(kChipPaddingX + kChipIcon + kChipGap, 0, width(), height()), style.chip, m_text,
        Qt::AlignVCenter | Qt::AlignLeft);
}

// The spinner is a child placed by resizeEvent and hidden until setBuying shows it. Each step of
// m_dim asks for a repaint, in which paintEvent reads the new opacity. Inert is a flag of this
// class and not Qt's disabled state, so clicked still fires and the handler has to test it.
CoinsPackCard::CoinsPackCard(CoinsProduct product, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_product(std::move(product))
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(style.cardHeight);
    m_spinner = new CircularProgressIndicator(style.foreground, 2.0, kSpinnerSize, this);
    m_spinner->hide();
    m_dim = new AnimationController(style.fadeMs, this);
    connect(m_dim, &AnimationController::valueChanged, this, [this] { update(); });
    // An inert card ignores taps.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        if (!m_inert)
            onTap();
    });
}

// Compares the badge's exact text, so rewording that badge in the catalogue without changing it
// here would drop the highlight.
bool CoinsPackCard::isHighlighted() const
{
    return m_product.badge == QStringLiteral("Best Value");
}

// The spinner takes the place of the price: paintEvent leaves the price text out while m_buying is
// set, but still draws the box behind it.
void CoinsPackCard::setBuying(bool buying)
{
    m_buying = buying;
    m_spinner->setVisible(buying);
    update();
}

void CoinsPackCard::setInert(bool inert)
{
    // The page calls this on every card at each change, so an unchanged state returns early and
    // does not start the fade again.
    if (m_inert == inert)
        return;
    m_inert = inert;
    setCursor(inert ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    if (inert)
        m_dim->forward();
    else
        m_dim->reverse();
}

// Maps the fade's value to an opacity: 0 gives 1.0, 0.5 gives 0.75 and 1 gives the style's dimmed
// 0.5.
double CoinsPackCard::opacity() const
{
    return 1.0 - (1.0 - GetCoinsStyle::standard().dimmedOpacity) * m_dim->value();
}

// Two decimals are kept even for round prices, so 4.5 becomes "$4.50". QString::number ignores the
// user's locale, so the separator is a dot everywhere.
QString CoinsPackCard::priceText(double price)
{
    return QStringLiteral("$") + QString::number(price, 'f', 2);
}

QString CoinsPackCard::detailText(const CoinsProduct& product)
{
    QString text = QStringLiteral("%1 coins").arg(product.coins);
    // Tests whether a saving is present, not its size, so a stored 0 would still be shown. The
    // second percent sign is plain text: 10 coins with a saving of 20 read "10 coins • Save 20%".
    if (product.savings)
        text += QStringLiteral(" • Save %1%").arg(*product.savings);
    return text;
}

QSize CoinsPackCard::sizeHint() const
{
    return QSize(320, GetCoinsStyle::standard().cardHeight);
}

// Shared by paintEvent and resizeEvent so that the spinner and the price box cannot drift apart. A
// card of 320 by 76 gives x = 320 - 14 - 84 = 222 and y = (76 - 38) / 2 = 19.
QRectF CoinsPackCard::priceRect() const
{
    return QRectF(width() - kCardPadding - kPriceWidth, (height() - kPriceHeight) / 2.0, kPriceWidth, kPriceHeight);
}

// Centres the spinner on the price box. At 320 by 76 the box's centre is (264, 38), so the 18 px
// spinner starts at (255, 29).
void CoinsPackCard::resizeEvent(QResizeEvent*)
{
    const QRectF price = priceRect();
    m_spinner->setGeometry(
        QRectF(price.center() - QPointF(kSpinnerSize / 2.0, kSpinnerSize / 2.0), QSizeF(kSpinnerSize, kSpinnerSize))
            .toRect());
}

void CoinsPackCard::paintEvent(QPaintEvent*)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    const bool highlighted = isHighlighted();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so it dims the card's fill, border, texts and glow together. The
    // spinner is a separate widget and is not affected.
    painter.setOpacity(opacity());

    const double border = highlighted ? 2.0 : 1.0;
    // The inset follows the border width, 1 px for the highlighted card and 0.5 px for the others,
    // so neither border is cut off at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(highlighted ? style.accent : style.cardBorder, border));
    painter.setBrush(highlighted ? style.highlightFill : style.cardFill);
    painter.drawRoundedRect(card, style.cardRadius, style.cardRadius);

    const QRectF tile(kCardPadding, (height() - style.tileSize) / 2.0, style.tileSize, style.tileSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.tileFill);
    painter.drawRoundedRect(tile, 12, 12);
    drawText(painter, tile, style.tileCount.withColor(highlighted ? style.accent : style.foreground),
        QString::number(m_product.coins), Qt::AlignCenter);

    const QRectF price = priceRect();
    // On a 320 px card the tile ends at 14 + 48 = 62, so text starts at 76 and is 222 - 76 - 8 =
    // 138 wide, which leaves a gap of 8 before the price.
    const double textLeft = tile.right() + kCardPadding;
    const QRectF textBox(textLeft, 0, price.left() - textLeft - 8, height());
    const double line = style.packName.lineHeight();
    // The name's line ends 1 px above the card's middle and the detail line starts 1 px below it,
    // so the pair stays centred at any height.
    drawText(painter, QRectF(textBox.left(), height() / 2.0 - line - 1, textBox.width(), line), style.packName,
        m_product.packName, Qt::AlignLeft | Qt::AlignVCenter);
    drawText(painter, QRectF(textBox.left(), height() / 2.0 + 1, textBox.width(), style.packDetail.lineHeight()),
        style.packDetail, detailText(m_product), Qt::AlignLeft | Qt::AlignVCenter);

    // drawText left the text's pen set; without this the glow and the price box would be outlined.
    painter.setPen(Qt::NoPen);
    if (highlighted) {
        // The soft glow under the highlighted price.
        constexpr int kGlowSteps = 8;
        // Stacks faint rounded boxes from the widest, 9.6 px out, to the narrowest, 1.2 px out.
        // Their alphas add up where they overlap: one layer gives 0.05 at the rim, all eight about
        // 0.34 next to the box. The shift of 3 px lowers the glow, so the widest reaches 6.6 px
        // above and 12.6 px below. The price box has to be drawn after this to cover the middle.
        for (int step = kGlowSteps; step >= 1; --step) {
            QColor glow = style.accent;
            glow.setAlphaF(0.05);
            painter.setBrush(glow);
            const double grow = step * 1.2;
            painter.drawRoundedRect(price.adjusted(-grow, -grow + 3, grow, grow + 3), 12 + grow, 12 + grow);
        }
    }
    painter.setBrush(style.priceFill);
    painter.drawRoundedRect(price, 12, 12);
    if (!m_buying)
        drawText(painter, price, style.price, priceText(m_product.price), Qt::AlignCenter);
}

SubscribeBanner::SubscribeBanner(std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kSubscribeBannerHeight);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

QSize SubscribeBanner::sizeHint() const
{
    return QSize(320, kSubscribeBannerHeight);
}

void SubscribeBanner::paintEvent(QPaintEvent*)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs across the full current width, so it is rebuilt on each paint and follows a resize.
    QLinearGradient fill(0, 0, width(), 0);
    fill.setColorAt(0, style.accentTint);
    fill.setColorAt(1, style.tileFill);
    painter.setPen(QPen(style.accent, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.cardRadius, style.cardRadius);
    MaterialIcons::paint(painter, QRectF(kCardPadding, (height() - kBannerIcon) / 2.0, kBannerIcon, kBannerIcon),
        MaterialIcon::star_rounded, style.coin);
    const double left = kCardPadding * 2 + kBannerIcon;
    // Keeps room for the chevron and a gap of 4. At a width of 320 the text spans 50 to 280 and
    // the chevron 284 to 306, which leaves the same 14 px padding as on the left.
    const double right = width() - kCardPadding - kBannerIcon - 4;
    drawText(painter, QRectF(left, height() / 2.0 - style.bannerTitle.lineHeight() - 1, right - left, 22),
        style.bannerTitle, QStringLiteral("Power user? Subscribe"), Qt::AlignLeft | Qt::AlignVCenter);
    drawText(painter, QRectF(left, height() / 2.0 + 1, right - left, 18), style.bannerSubtitle,
        QStringLiteral("Unlimited extensions from $5.99/mo"), Qt::AlignLeft | Qt::AlignVCenter);
    MaterialIcons::paint(painter, QRectF(right + 4, (height() - kBannerIcon) / 2.0, kBannerIcon, kBannerIcon),
        MaterialIcon::chevron_right, style.muted);
}
