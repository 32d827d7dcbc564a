/*
 * Lays out the coin figures of the profile page and fills them in. The constructor makes three
 * empty text widgets, gives two of them to tiles and puts the third in the row below, beside the
 * optional button. The figures stay blank until setFigures() turns the raw amounts into text
 * through static functions of MeController. The text getters read the widgets themselves, so they
 * return what was last set.
 */
#include "app/features/profile/me/me_coin_section.h"

#include "app/core/design/styled_text.h"
#include "app/features/profile/me/me_controller.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One figure: its icon, the value, and its label under it, on the theme's card colours.
class MeCoinTile final : public QWidget {
public:
    // Takes over value: the widget arrives as a child of the section and becomes a child of the
    // tile, while the section keeps its pointer to change the text later.
    MeCoinTile(MaterialIcon icon, const QColor& colour, const QString& label, StyledText* value, const MeStyle& style,
        QWidget* parent)
        : QWidget(parent)
        , m_style(style)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(6);
        column->addWidget(new MaterialIconView(icon, 24, colour, this), 0, Qt::AlignLeft);
        value->setParent(this);
        value->setMaxLines(1);
        column->addWidget(value);
        auto* caption = new StyledText(label, style.tileLabel, this);
        caption->setWordWrap(true);
        column->addWidget(caption);
        // Takes up spare height, so icon, value and label stay at the top when the other tile's
        // label wraps onto more lines.
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.tileBorder, 1));
        painter.setBrush(m_style.tileFill);
        // A pen 1 wide is centred on its path. Moved in by half a pixel, the border of a tile 100
        // wide runs from 0.5 to 99.5 and fills the outermost pixels instead of being cut off at
        // the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_style.tileRadius, m_style.tileRadius);
    }

private:
    MeStyle m_style;
};

// "Get More": white text on a small magenta capsule.
class MeGetMoreButton final : public QAbstractButton {
public:
    MeGetMoreButton(const MeStyle& style, QWidget* parent)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setText(QStringLiteral("Get More"));
        setCursor(Qt::PointingHandCursor);
        // Needs the text set above and the font that paintEvent() draws with. The extra 28 leave
        // 14 on each side of the centred text.
        setFixedSize(QFontMetrics(style.getMoreText.font()).horizontalAdvance(text()) + 28, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // While pressed, the fill's brightness is divided by 1.15, so 230 becomes 200.
        painter.setBrush(isDown() ? m_style.getMoreFill.darker(115) : m_style.getMoreFill);
        // Half the height as radius, 16 for a height of 32, makes both ends half circles.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        painter.setFont(m_style.getMoreText.font());
        painter.setPen(m_style.getMoreText.color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    MeStyle m_style;
};

} // namespace

MeCoinSection::MeCoinSection(std::function<void()> onGetMore, QWidget* parent)
    : QWidget(parent)
    , m_style(MeStyle::current())
{
    setObjectName(QStringLiteral("coinSection"));
    m_wallet = new StyledText(QString(), m_style.tileValue, this);
    m_wallet->setObjectName(QStringLiteral("walletCoins"));
    m_free = new StyledText(QString(), m_style.tileValue, this);
    m_free->setObjectName(QStringLiteral("freeCoins"));
    m_reset = new StyledText(QString(), m_style.resetText, this);
    m_reset->setObjectName(QStringLiteral("resetText"));
    m_reset->setMaxLines(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // Both tiles have a stretch of 1, so they share the width evenly.
    tiles->addWidget(new MeCoinTile(MaterialIcon::account_balance_wallet, m_style.walletIcon,
                         QStringLiteral("Total Coins in Wallet"), m_wallet, m_style, this),
        1);
    tiles->addWidget(new MeCoinTile(MaterialIcon::monetization_on, m_style.freeIcon,
                         QStringLiteral("Free Coins Remaining Today"), m_free, m_style, this),
        1);
    column->addLayout(tiles);
    auto* resetRow = new QHBoxLayout;
    resetRow->setContentsMargins(4, 0, 0, 0);
    resetRow->setSpacing(8);
    resetRow->addWidget(new MaterialIconView(MaterialIcon::schedule, 16, m_style.resetIcon, this), 0, Qt::AlignVCenter);
    resetRow->addWidget(m_reset, 1, Qt::AlignVCenter);
    // An empty function makes no button, and m_getMore stays null.
    if (onGetMore) {
        m_getMore = new MeGetMoreButton(m_style, this);
        m_getMore->setObjectName(QStringLiteral("getMore"));
        connect(m_getMore, &QAbstractButton::clicked, this, [onGetMore] { onGetMore(); });
        resetRow->addWidget(m_getMore, 0, Qt::AlignVCenter);
    }
    column->addLayout(resetRow);
}

void MeCoinSection::setFigures(double walletCoins, double freeCoins, const QDateTime& now)
{
    // The refill line is worked out from the number shown, not from the raw amount, so the two
    // agree: with 0.6 free coins the tile says 0 and the line tells when new ones come.
    const int shownFree = MeController::freeCoinsShown(freeCoins);
    m_wallet->setText(MeController::walletText(walletCoins));
    m_free->setText(QString::number(shownFree));
    m_reset->setText(MeController::freeCoinsResetText(shownFree, now));
}

QString MeCoinSection::walletText() const
{
    return m_wallet->text();
}

QString MeCoinSection::freeText() const
{
    return m_free->text();
}

QString MeCoinSection::resetText() const
{
    return m_reset->text();
}
