/*
 * Builds a fixed-size button from either an icon or a pixmap and routes clicks to a stored
 * callback. Both constructors set the colour, then call init, which creates the ink and connects
 * the click, and finally setOnTap, which decides whether the button is enabled. Painting layers
 * the ink below the glyph.
 */
#include "packages/design_system/foundation/round_icon_button.h"

#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/ink_response.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kDisabledOpacity = 0.38;
}

RoundIconButton::RoundIconButton(MaterialIcon icon, double glyphSize, double diameter, const QColor& color,
    std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_glyphSize(glyphSize)
    , m_color(color)
{
    init(diameter);
    setOnTap(std::move(onTap));
}

RoundIconButton::RoundIconButton(
    const QPixmap& image, double glyphSize, double diameter, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_image(image)
    , m_glyphSize(glyphSize)
    , m_color(Qt::white)
{
    init(diameter);
    setOnTap(std::move(onTap));
}

void RoundIconButton::init(double diameter)
{
    // Must be set before sizeHint is called, which reads it.
    m_diameter = diameter;
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    // Takes the current m_color, so constructors must initialise it before init; setColor passes
    // on later changes.
    m_ink = new InkResponse(this, m_color);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_onTap)
            return;
        if (m_haptic)
            HapticFeedback::lightImpact();
        m_onTap();
    });
}

void RoundIconButton::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setEnabled(static_cast<bool>(m_onTap));
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void RoundIconButton::setIcon(MaterialIcon icon)
{
    m_icon = icon;
    update();
}

void RoundIconButton::setColor(const QColor& color)
{
    m_color = color;
    m_ink->setColor(color);
    update();
}

QSize RoundIconButton::sizeHint() const
{
    // Rounds up so that a fractional diameter still fits: 40.5 gives a side of 41.
    const int side = static_cast<int>(std::ceil(m_diameter));
    return { side, side };
}

void RoundIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    m_ink->paint(painter, circle);
    // Centres the glyph: a 24 glyph in a 40 button starts at 8, 8.
    const QRectF glyph(QPointF(width() - m_glyphSize, height() - m_glyphSize) / 2.0, QSizeF(m_glyphSize, m_glyphSize));
    // Set after the ink is painted, so only the glyph fades.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    if (!m_image.isNull())
        painter.drawPixmap(glyph, m_image, QRectF(m_image.rect()));
    else
        MaterialIcons::paint(painter, glyph, m_icon, m_color);
}
