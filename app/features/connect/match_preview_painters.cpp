/*
 * Paints a border that grows round a rectangle, a glow along its edges, and a set of small
 * widgets: icons, a card button, a pill and round discs. The free functions and
 * PreviewCardIcon::paint work on a painter they are given and put its state back, so they can be
 * used in the middle of other painting. Nothing here animates by itself: the progress p and the
 * strength i come from the caller, and faded turns strengths into alpha.
 */
#include "app/features/connect/match_preview_painters.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// The outline of a rectangle from its top-left corner, clockwise, cut after length.
QPainterPath outlinePart(const QRectF& outline, double length)
{
    // The first corner is repeated at the end so that the fourth side has somewhere to run to.
    const QPointF corners[]
        = { outline.topLeft(), outline.topRight(), outline.bottomRight(), outline.bottomLeft(), outline.topLeft() };
    QPainterPath path(corners[0]);
    // What is still to be drawn. On a 100 × 50 outline a length of 120 takes the whole top edge
    // and 20 px of the right one.
    double left = length;
    for (int side = 0; side < 4 && left > 0; ++side) {
        const QPointF from = corners[side];
        const QPointF to = corners[side + 1];
        const double edge = std::hypot(to.x() - from.x(), to.y() - from.y());
        // An edge of length 0 also goes this way, so the division below does not meet a zero.
        if (left >= edge) {
            path.lineTo(to);
            left -= edge;
        } else {
            path.lineTo(from + (to - from) * (left / edge));
            left = 0;
        }
    }
    return path;
}

} // namespace

namespace MatchPreviewPainters {

QColor faded(QColor color, double opacity)
{
    // Scales the alpha the colour already has: 0.5 faded by 0.3 gives 0.15. The clamp keeps the
    // result valid for an opacity above 1.
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

void paintCountdownBorder(
    QPainter& painter, const QRectF& area, double p, const QColor& color, const QColor& bright, const QColor& light)
{
    if (p <= 0)
        return;
    constexpr double stroke = 3.0;
    // Half a stroke inwards, so the 3-px line stays inside the area; the wider halo strokes reach
    // beyond it.
    const QRectF outline = area.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const double perimeter = 2 * (outline.width() + outline.height());
    // The border grows with p: on a 200 × 100 outline, p = 0.5 gives 300 px, the top and right
    // edges. A p above 1 still draws one full round.
    const QPainterPath part = outlinePart(outline, std::clamp(p, 0.0, 1.0) * perimeter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The 7-px halo at 30 %, softened by wider, fainter strokes instead of a blur per frame.
    constexpr int layers = 3;
    // Goes from the widest stroke to the narrowest: 25, 19, 13 and 7 px at about 0.026, 0.053,
    // 0.079 and 0.3 of the colour's alpha. They lie over each other, so the halo is strongest
    // along the line.
    for (int layer = layers; layer >= 0; --layer) {
        const double width = 7.0 + 6.0 * layer;
        const double share = layer == 0 ? 0.3 : 0.3 * 0.35 * (1.0 - double(layer) / (layers + 1));
        painter.setPen(
            QPen(MatchPreviewPainters::faded(color, share), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(part);
    }
    // Qt's conical gradient turns anticlockwise: the stops run from 1 down to match a clockwise sweep.
    QConicalGradient sweep(outline.center(), 0);
    // Angle 0 is at three o'clock. Clockwise from there come the faded colour at the bottom,
    // bright at the left and light at the top; the stops at 1.0 and 0.0 share a colour, so the
    // sweep closes without a seam.
    sweep.setColorAt(1.0, color);
    sweep.setColorAt(0.75, MatchPreviewPainters::faded(color, 0.7));
    sweep.setColorAt(0.5, bright);
    sweep.setColorAt(0.25, light);
    sweep.setColorAt(0.0, color);
    painter.setPen(QPen(QBrush(sweep), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(part);
    painter.restore();
}

void paintEdgeGlow(QPainter& painter, const QRectF& area, double i, const QColor& color)
{
    if (i <= 0)
        return;
    // Reaches its limit of 0.45 at i = 1, while the bands further down keep widening with a larger
    // i.
    const double w = std::clamp(0.45 * i, 0.0, 0.45);
    painter.save();
    // Every stop of the radial glow is proportional to w: its picture at full strength is made
    // once per size and colour and drawn at opacity w, instead of a gradient worked out per frame.
    static QImage full;
    // A single picture serves all callers: areas of different size or colour drawn in turn rebuild
    // it on each call. Being shared, it also ties this function to one thread.
    static QRgb fullColor = 0;
    const QSize size = area.size().toSize();
    if (full.size() != size || fullColor != color.rgba()) {
        full = QImage(size, QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        QPainter picture(&full);
        // The shorter side sets the radius. For 300 × 400 it is 330, and colour starts at 0.55 of
        // it, 181.5 px from the centre: the corners glow, but the middles of the long sides, 150
        // px away, get theirs from the bands alone.
        QRadialGradient glow(QRectF(full.rect()).center(), 1.1 * std::min(size.width(), size.height()));
        glow.setColorAt(0, faded(color, 0));
        glow.setColorAt(0.55, faded(color, 0));
        glow.setColorAt(0.75, faded(color, 0.15));
        glow.setColorAt(0.9, faded(color, 0.5));
        glow.setColorAt(1.0, faded(color, 0.8));
        picture.fillRect(full.rect(), glow);
        fullColor = color.rgba();
    }
    const double opacity = painter.opacity();
    // Multiplied into the painter's own opacity, so a caller that is fading stays faded. It is put
    // back before the bands, whose colours already contain w.
    painter.setOpacity(opacity * w);
    painter.drawImage(area.topLeft(), full);
    painter.setOpacity(opacity);
    const double band = 40.0 * i;
    // Fills one strip with a fade from the area's edge inwards. The gradient changes along one
    // axis only, so the other coordinate of both points can be 0.
    const auto edge = [&](QPointF from, QPointF to, const QRectF& strip, double opacity) {
        QLinearGradient fade(from, to);
        fade.setColorAt(0, MatchPreviewPainters::faded(color, opacity));
        fade.setColorAt(1, MatchPreviewPainters::faded(color, 0));
        painter.fillRect(strip, fade);
    };
    const double top = area.top();
    const double bottom = area.bottom();
    const double left = area.left();
    const double right = area.right();
    edge({ 0, top }, { 0, top + band }, QRectF(left, top, area.width(), band), 0.6 * w);
    edge({ 0, bottom }, { 0, bottom - band }, QRectF(left, bottom - band, area.width(), band), 0.6 * w);
    // The side bands are weaker than those at the top and bottom. All four overlap in the corners,
    // where their colours add up.
    edge({ left, 0 }, { left + band, 0 }, QRectF(left, top, band, area.height()), 0.4 * w);
    edge({ right, 0 }, { right - band, 0 }, QRectF(right - band, top, band, area.height()), 0.4 * w);
    painter.restore();
}

} // namespace MatchPreviewPainters

PreviewCardIcon::PreviewCardIcon(Kind kind, const Colors& colors, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_colors(colors)
{
    setFixedSize(32, 32);
    // Mouse events pass through to the widget underneath, so the icon does not block a press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PreviewCardIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_kind, m_colors);
}

// Draws the icon in a 32 × 32 box at topLeft. It needs no widget, which lets PreviewCardButton
// paint it straight into its card.
void PreviewCardIcon::paint(QPainter& painter, QPointF topLeft, Kind kind, const Colors& colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = topLeft + QPointF(16, 16);
    const auto polyline = [&](const QColor& color, double width, std::initializer_list<QPointF> points) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        // The list must hold at least one point, as the first is read without a test.
        path.moveTo(*points.begin());
        for (auto point = points.begin() + 1; point != points.end(); ++point)
            path.lineTo(*point);
        painter.drawPath(path);
    };
    switch (kind) {
    case Kind::skipArrow:
        polyline(colors.arrow, 2.8, { c + QPointF(-4, -8), c + QPointF(4, 0), c + QPointF(-4, 8) });
        // The same arrow 6 px further right, painted second and so on top.
        polyline(colors.arrowLight, 2.8, { c + QPointF(2, -8), c + QPointF(10, 0), c + QPointF(2, 8) });
        break;
    case Kind::peepViewfinder: {
        const QRectF square(c - QPointF(11, 11), QSizeF(22, 22));
        constexpr double arm = 7;
        painter.setPen(QPen(colors.viewfinder, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Each corner comes with the signs that point into the square: from the top right, −1 and
        // 1 draw 7 px to the left and 7 px down.
        for (const auto& [corner, dx, dy] :
            { std::tuple { square.topLeft(), 1.0, 1.0 }, std::tuple { square.topRight(), -1.0, 1.0 },
                std::tuple { square.bottomLeft(), 1.0, -1.0 }, std::tuple { square.bottomRight(), -1.0, -1.0 } }) {
            painter.drawLine(corner, corner + QPointF(arm * dx, 0));
            painter.drawLine(corner, corner + QPointF(0, arm * dy));
        }
        painter.setPen(QPen(colors.viewfinder, 2));
        painter.drawEllipse(c, 4.5, 4.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.viewfinder);
        painter.drawEllipse(c, 1.5, 1.5);
        break;
    }
    case Kind::acceptCheck:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.check);
        painter.drawEllipse(c, 13, 13);
        // drawPath also fills with the current brush, so the disc's brush has to go for the tick
        // to be a mere line.
        painter.setBrush(Qt::NoBrush);
        polyline(colors.checkMark, 2.8, { c + QPointF(-5, 0), c + QPointF(-1, 5), c + QPointF(6, -4) });
        break;
    }
    painter.restore();
}

PreviewCardButton::PreviewCardButton(PreviewCardIcon::Kind icon, const PreviewCardIcon::Colors& iconColors,
    const QString& label, std::function<void()> onPressed, const Style& style, const Options& options, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconColors(iconColors)
    , m_label(label)
    , m_onPressed(std::move(onPressed))
    , m_style(style)
    , m_options(options)
{
    setMinimumHeight(style.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_options.enabled)
        setCursor(Qt::PointingHandCursor);
    // An invalid colour means that none was chosen, and the style's card colour takes its place.
    m_options.background = options.background.isValid() ? options.background : style.card;
}

void PreviewCardButton::click()
{
    // The one place that checks for a disabled button or an absent callback, so mouseReleaseEvent
    // can call it without asking.
    if (m_options.enabled && m_onPressed)
        m_onPressed();
}

void PreviewCardButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Sliding off the button before letting go cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void PreviewCardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_options.enabled ? 1.0 : 0.4);
    // The badge overhangs the card's corner, so the card sits a little inside the widget.
    const QRectF card = QRectF(rect()).adjusted(2, 8, -8, -4);
    // Stacked shapes take the place of a blurred shadow. Ring 3 is the largest, at a quarter of
    // the shadow's alpha, followed by a third and a half, so the shade deepens towards the card,
    // which then covers the middle.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(MatchPreviewPainters::faded(m_style.shadow, 1.0 / (ring + 1)));
        painter.drawRoundedRect(
            card.translated(0, 2).adjusted(-ring, -ring + 1, ring, ring), m_style.radius + ring, m_style.radius + ring);
    }
    painter.setBrush(m_options.background);
    painter.drawRoundedRect(card, m_style.radius, m_style.radius);
    // Rounding keeps the icon on whole pixels across. It takes up 12 to 44 px below the card's
    // top, and the label starts at 48.
    PreviewCardIcon::paint(painter, QPointF(std::round(card.center().x()) - 16, card.top() + 12), m_icon, m_iconColors);
    painter.setFont(m_style.font);
    painter.setPen(m_style.label);
    painter.drawText(QRectF(card.left(), card.top() + 48, card.width(), card.height() - 52),
        Qt::AlignHCenter | Qt::AlignTop, m_label);
    if (m_options.badge.isEmpty())
        return;
    // With the card's top at 8, the badge's centre is at 10 and its radius of 10 just reaches the
    // widget's top edge. The right side works out the same, so the card's margins and these
    // offsets must change together.
    const QPointF centre(card.right() - 2, card.top() + 2);
    constexpr double radius = 10;
    painter.setPen(QPen(m_style.badgeRim, 2));
    painter.setBrush(m_style.badge);
    painter.drawEllipse(centre, radius, radius);
    painter.setFont(m_style.badgeFont);
    painter.setPen(m_style.badgeText);
    painter.drawText(
        QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), Qt::AlignCenter, m_options.badge);
}

MatchPill::MatchPill(const QColor& fill, const QColor& border, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_border(border)
{
}

void MatchPill::setColors(const QColor& fill, const QColor& border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void MatchPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid or fully transparent border colour stands for no border.
    painter.setPen(m_border.isValid() && m_border.alpha() > 0 ? QPen(m_border, 1) : Qt::NoPen);
    painter.setBrush(m_fill);
    // Half a pixel inwards, so the 1-px border is not cut off at the widget's edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = shape.height() / 2;
    painter.drawRoundedRect(shape, radius, radius);
}

MatchRoundButton::MatchRoundButton(
    MaterialIcon icon, const Look& look, std::function<void()> onPressed, QWidget* parent)
    : QPushButton(parent)
    , m_icon(icon)
    , m_look(look)
{
    setFixedSize(look.diameter, look.diameter);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
}

// Replaces the style's push button drawing altogether, so the darker fill is the only sign that
// the button is held down.
void MatchRoundButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5-px border reaches 0.75 px outwards and fits into this 1-px margin.
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(m_look.border.isValid() && m_look.border.alpha() > 0 ? QPen(m_look.border, 1.5) : Qt::NoPen);
    painter.setBrush(isDown() ? m_look.fill.darker(115) : m_look.fill);
    painter.drawEllipse(disc);
    const double side = m_look.glyphSize;
    MaterialIcons::paint(
        painter, QRectF(disc.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), m_icon, m_look.glyph);
}

MatchGlyphDisc::MatchGlyphDisc(
    MaterialIcon icon, int diameter, const QColor& from, const QColor& to, const QColor& glyph, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_from(from)
    , m_to(to)
    , m_glyph(glyph)
{
    setFixedSize(diameter, diameter);
}

void MatchGlyphDisc::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(rect());
    // A soft halo of the deeper colour round the disc.
    painter.setPen(Qt::NoPen);
    painter.setBrush(MatchPreviewPainters::faded(m_to, 0.18));
    painter.drawEllipse(disc);
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, m_from);
    fill.setColorAt(1, m_to);
    painter.setBrush(fill);
    // The inset of 4 px leaves a rim of the faint disc below in view as the halo.
    painter.drawEllipse(disc.adjusted(4, 4, -4, -4));
    // The glyph grows with the disc: 80 px across gives a glyph of 36.
    const double side = width() * 0.45;
    MaterialIcons::paint(
        painter, QRectF(disc.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), m_icon, m_glyph);
}
