/*
 * Draws the pieces of the extension sheet by hand: a countdown ring, a row for each choice, a pill
 * button and a group progress card. Each widget only keeps the state its owner hands over through
 * a setter, and its paintEvent() works out the layout afresh from that state, the widget's size
 * and the current ExtensionStyle. Setters whose values can change the preferred size call
 * updateGeometry() as well as update(). Taps leave through the callbacks given to the
 * constructors; no prices, balances or times are computed here.
 */
#include "app/features/coins/extension_widgets.h"

#include "app/features/coins/extension_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kExtensionPillHeight = 32;
constexpr int kPillIcon = 16;
constexpr int kPillGap = 6;
constexpr int kPillPadding = 14;

// Draws text in style at x, centred vertically on y, in colour; returns its width.
double drawTextAt(
    QPainter& painter, const TextStyle& style, const QColor& colour, double x, double y, const QString& text)
{
    painter.setFont(style.font());
    painter.setPen(colour);
    const QFontMetricsF metrics(painter.font());
    // drawText() takes the baseline, not the middle, so y is shifted by half the difference of
    // ascent and descent. With ascent 12 and descent 4 the baseline is y + 4, and the line spans y
    // - 8 to y + 8.
    painter.drawText(QPointF(x, y + (metrics.ascent() - metrics.descent()) / 2), text);
    return metrics.horizontalAdvance(text);
}

double textWidth(const TextStyle& style, const QString& text)
{
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

} // namespace

// ---- countdown

ExtensionCountdown::ExtensionCountdown(int ringSize, QWidget* parent)
    : QWidget(parent)
    , m_ringSize(ringSize)
{
    setObjectName(QStringLiteral("extensionCountdown"));
}

// The fraction is stored as given, and fraction() returns it unclamped; only the drawing limits it
// to 0 to 1.
void ExtensionCountdown::setState(double fraction, const QString& text, const QColor& colour)
{
    m_fraction = fraction;
    m_text = text;
    m_colour = colour;
    updateGeometry();
    update();
}

QSize ExtensionCountdown::sizeHint() const
{
    const ExtensionStyle& style = ExtensionStyle::current();
    // Reserves room for a fixed "00:00" rather than the current text, so the widget keeps its
    // width while the digits change.
    return QSize(m_ringSize + 8 + int(std::ceil(textWidth(style.time, QStringLiteral("00:00")))), m_ringSize);
}

void ExtensionCountdown::paintEvent(QPaintEvent*)
{
    const ExtensionStyle& style = ExtensionStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = style.ringStroke;
    // The pen straddles the outline, so the circle is inset by half a stroke on each side. A ring
    // of 40 with a stroke of 4 gives a circle 36 wide starting at 2, and its outer edge just
    // touches the 40.
    const QRectF ring(stroke / 2, (height() - m_ringSize) / 2.0 + stroke / 2, m_ringSize - stroke, m_ringSize - stroke);
    QColor track = m_colour;
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(m_colour, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at the top (90 * 16) and the negative span runs clockwise: a fraction of 0.25 gives
    // -1440, a quarter turn.
    painter.drawArc(ring, 90 * 16, int(-360 * 16 * std::clamp(m_fraction, 0.0, 1.0)));
    const double icon = m_ringSize * 0.5;
    MaterialIcons::paint(painter, QRectF(ring.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
        MaterialIcon::timer, m_colour);
    const QFont digits = style.time.font();
    painter.setFont(digits);
    painter.setPen(m_colour);
    const QFontMetricsF metrics(digits);
    painter.drawText(QPointF(m_ringSize + 8, height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2), m_text);
}

// ---- option tile

ExtensionOptionTile::ExtensionOptionTile(
    ArcadeExtension extension, QString label, QString badge, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_extension(extension)
    , m_label(std::move(label))
    , m_badge(std::move(badge))
{
    setCursor(Qt::PointingHandCursor);
    // paintEvent() draws m_label itself; the button's own text is set too, so that code reading
    // the button's text finds the label.
    setText(m_label);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

// Changes the look only. The click handler stays connected when affordable is false, so whoever
// gets the tap has to deal with a short balance. While free is set, price and affordable are kept
// but not drawn.
void ExtensionOptionTile::setPrice(bool free, const QString& price, bool affordable)
{
    m_free = free;
    m_price = price;
    m_affordable = affordable;
    update();
}

MaterialIcon ExtensionOptionTile::iconFor(ArcadeExtension extension)
{
    switch (extension) {
    case ArcadeExtension::thirtyMinutes:
        return MaterialIcon::menu_book;
    case ArcadeExtension::unlimited:
        return MaterialIcon::all_inclusive;
    // Leaves the switch for the timer icon below, which also serves as the result for a value
    // outside the listed ones.
    case ArcadeExtension::fifteenMinutes:
        break;
    }
    return MaterialIcon::timer;
}

QSize ExtensionOptionTile::sizeHint() const
{
    return QSize(320, ExtensionStyle::current().tileHeight);
}

void ExtensionOptionTile::paintEvent(QPaintEvent*)
{
    const ExtensionStyle& style = ExtensionStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on every side puts the 1 pixel outline wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(isDown() ? style.accent : style.tileBorder, 1));
    painter.setBrush(style.tileFill);
    painter.drawRoundedRect(box, style.tileRadius, style.tileRadius);

    const double mid = height() / 2.0;
    const double iconSize = style.tileIcon;
    const QRectF disc(14, mid - iconSize / 2, iconSize, iconSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.iconFill);
    painter.drawEllipse(disc);
    MaterialIcons::paint(painter, disc.adjusted(10, 10, -10, -10), iconFor(m_extension), style.accent);

    const double left = disc.right() + 12;

    // The right side, from the edge inwards: chevron, then price or "FREE".
    double right = width() - 12;
    MaterialIcons::paint(painter, QRectF(right - 18, mid - 9, 18, 18), MaterialIcon::chevron_right, style.muted);
    // From here on, right is the edge that content further left must stay clear of. The 26 is the
    // 18 of the chevron and a gap of 8: on a tile 320 wide it goes from 308 to 282.
    right -= 26;
    if (m_free) {
        const QString free = QStringLiteral("FREE");
        // The 20 is 10 of padding on either side of the word.
        const double w = textWidth(style.pill, free) + 20;
        const QRectF pill(right - w, mid - 13, w, 26);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.freeTint);
        painter.drawRoundedRect(pill, 13, 13);
        drawTextAt(painter, style.pill, style.free, pill.left() + 10, mid, free);
        right = pill.left() - 8;
    } else {
        const QColor colour = m_affordable ? style.coin : style.priceShort;
        const double w = textWidth(style.price, m_price);
        drawTextAt(painter, style.price, colour, right - w, mid, m_price);
        MaterialIcons::paint(painter, QRectF(right - w - 22, mid - 9, 18, 18), MaterialIcon::monetization_on, colour);
        // Covers the price, the 22 from the coin icon's left edge to the price, and a gap of 8.
        // With right at 282 and a price 40 wide, the text starts at 242, the icon at 220, and
        // right becomes 212.
        right -= w + 30;
    }
    if (m_badge.isEmpty()) {
        drawTextAt(painter, style.tileLabel, style.foreground, left, mid, m_label);
        return;
    }
    // The badge follows the label where the row has room for both, else it goes under it.
    const double badgeWidth = textWidth(style.badge, m_badge) + 14;
    const double labelWidth = textWidth(style.tileLabel, m_label);
    // With left at 70, a label of 80 and a badge of 50, the row ends at 70 + 80 + 8 + 50 = 208,
    // which fits before 212. A label of 90 would end at 218, so the badge moves to a second line.
    // That also needs the price side laid out first, since it sets right.
    const bool beside = left + labelWidth + 8 + badgeWidth < right;
    const double labelMid = beside ? mid : mid - 10;
    drawTextAt(painter, style.tileLabel, style.foreground, left, labelMid, m_label);
    const double badgeHeight = beside ? 22 : 18;
    const QRectF badge(beside ? left + labelWidth + 8 : left, beside ? mid - 11 : mid + 3, badgeWidth, badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.badgeFill);
    painter.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
    drawTextAt(painter, style.badge, style.coin, badge.left() + 7, badge.center().y(), m_badge);
}

// ---- pill

ExtensionPill::ExtensionPill(const QString& text, Look look, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    setText(text);
    // Without a callback the pill is a plain label: no hand cursor, no keyboard focus and no
    // connection. This is decided once; setLook() changes text and colours but never the callback.
    if (onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
}

void ExtensionPill::setLook(const QString& text, Look look)
{
    setText(text);
    m_look = std::move(look);
    updateGeometry();
    update();
}

QSize ExtensionPill::sizeHint() const
{
    const ExtensionStyle& style = ExtensionStyle::current();
    const double icon = m_look.icon ? kPillIcon + kPillGap : 0;
    // Must count the same parts as the content width in paintEvent(). A text of 80 with an icon
    // needs 80 + 22 + 28 = 130.
    return QSize(int(std::ceil(textWidth(style.pill, text()) + icon + 2 * kPillPadding)), kExtensionPillHeight);
}

void ExtensionPill::paintEvent(QPaintEvent*)
{
    const ExtensionStyle& style = ExtensionStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A Look colour left at its default is an invalid QColor, which here means no outline or no
    // fill rather than black.
    painter.setPen(m_look.border.isValid() ? QPen(m_look.border, 1) : QPen(Qt::NoPen));
    painter.setBrush(m_look.fill.isValid() ? QBrush(m_look.fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const double content = textWidth(style.pill, text()) + (m_look.icon ? kPillIcon + kPillGap : 0);
    // Icon and text are centred as one block, so a pill stretched beyond its size hint stays
    // balanced.
    double x = (width() - content) / 2;
    const double mid = height() / 2.0;
    if (m_look.icon) {
        MaterialIcons::paint(
            painter, QRectF(x, mid - kPillIcon / 2.0, kPillIcon, kPillIcon), *m_look.icon, m_look.foreground);
        x += kPillIcon + kPillGap;
    }
    drawTextAt(painter, style.pill, m_look.foreground, x, mid, text());
}

// ---- group progress

ExtensionGroupProgress::ExtensionGroupProgress(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("extensionGroupProgress"));
}

void ExtensionGroupProgress::setState(const State& state)
{
    m_state = state;
    updateGeometry();
    update();
}

double ExtensionGroupProgress::barFraction() const
{
    // Avoids dividing by zero before any requirement is known. Otherwise 3 of 4 gives 0.75, and 5
    // of 4 is held at 1.
    if (m_state.required < 1)
        return 0.0;
    return std::clamp(double(m_state.covered) / m_state.required, 0.0, 1.0);
}

QStringList ExtensionGroupProgress::countLines() const
{
    // Two lines in team mode and one otherwise; paintEvent() relies on this when it reads the
    // second line.
    if (m_state.teamMode) {
        return { QStringLiteral("Your Party: %1/%2").arg(m_state.myCovered).arg(m_state.myRequired),
            QStringLiteral("Other Party: %1/%2").arg(m_state.otherCovered).arg(m_state.otherRequired) };
    }
    return { QStringLiteral("%1/%2 members ready").arg(m_state.covered).arg(m_state.required) };
}

QSize ExtensionGroupProgress::sizeHint() const
{
    // The 28 between the heights is the "covered" row, the same 28 that paintEvent() moves down by
    // after drawing it.
    return QSize(320, m_state.committed ? 92 : 64);
}

void ExtensionGroupProgress::paintEvent(QPaintEvent*)
{
    const ExtensionStyle& style = ExtensionStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.cardFill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    double y = 14;
    if (m_state.committed) {
        MaterialIcons::paint(painter, QRectF(14, y, 18, 18), MaterialIcon::check_circle_rounded, style.free);
        drawTextAt(
            painter, style.small, style.free, 38, y + 9, QStringLiteral("You're covered! Waiting for others..."));
        y += 28;
    }
    const QRectF track(14, y, width() - 28, 8);
    QColor empty = style.muted;
    empty.setAlphaF(0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(empty);
    painter.drawRoundedRect(track, 4, 4);
    if (barFraction() > 0) {
        // The colour follows granted, not the fraction, so a full bar keeps the accent until the
        // extension is granted.
        painter.setBrush(m_state.granted ? style.free : style.accent);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * barFraction(), track.height()), 4, 4);
    }
    y += 26;
    const QStringList lines = countLines();
    if (m_state.teamMode) {
        // A party that needs nobody counts as ready, since 0 >= 0.
        const bool mine = m_state.myCovered >= m_state.myRequired;
        const bool theirs = m_state.otherCovered >= m_state.otherRequired;
        drawTextAt(painter, style.small, mine ? style.free : style.muted, 14, y, lines[0]);
        const double w = textWidth(style.small, lines[1]);
        drawTextAt(painter, style.small, theirs ? style.free : style.muted, width() - 14 - w, y, lines[1]);
    } else {
        drawTextAt(painter, style.small, style.muted, 14, y, lines[0]);
    }
}
