/*
 * Paints a button in one of several looks, with an icon beside or above its label, and can show a
 * spinner in the icon's place. Side by side, the size hint, the icon's position and the label's
 * start all rest on contentWidth(), so they must agree on when room for an icon is kept. The
 * spinner is a child widget placed by iconRect(); the rest is drawn in paintEvent().
 */
#include "app/features/results/results_button.h"

#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kResultsIconSize = 20;
constexpr double kResultsIconGap = 8;

} // namespace

ResultsButton::ResultsButton(const QString& label, std::optional<MaterialIcon> icon, Style style, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_style(std::move(style))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(m_style.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ResultsButton::setStyle(const Style& style)
{
    m_style = style;
    if (m_spinner)
        m_spinner->setColor(m_style.label.color);
    updateGeometry();
    update();
}

void ResultsButton::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    // Set before iconRect() is called, which depends on it through contentWidth(). On a 200 wide
    // button with a 50 wide label beside no icon, loading widens the content to 78 and puts the
    // spinner at (200 - 78) / 2 = 61.
    m_loading = loading;
    if (loading && !m_spinner) {
        m_spinner = new CircularProgressIndicator(m_style.label.color, 2.0, kResultsIconSize - 2, this);
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_spinner) {
        m_spinner->setVisible(loading);
        m_spinner->setGeometry(iconRect().toAlignedRect());
    }
    setEnabled(!loading);
    update();
}

double ResultsButton::contentWidth() const
{
    const double label = QFontMetricsF(m_style.label.font()).horizontalAdvance(text());
    const bool icon = m_icon || m_loading;
    if (m_style.stacked)
        return std::max(label, icon ? kResultsIconSize : 0.0);
    return label + (icon ? kResultsIconSize + kResultsIconGap : 0.0);
}

QSize ResultsButton::sizeHint() const
{
    return QSize(int(std::ceil(contentWidth() + 2 * m_style.horizontalPadding)), int(m_style.height));
}

QRectF ResultsButton::iconRect() const
{
    // At height 64 the icon spans 10 to 30, and paintEvent() starts the label at 32 + 4 = 36.
    if (m_style.stacked)
        return QRectF(
            (width() - kResultsIconSize) / 2, height() / 2 - kResultsIconSize - 2, kResultsIconSize, kResultsIconSize);
    const double left = (width() - contentWidth()) / 2;
    return QRectF(left, (height() - kResultsIconSize) / 2, kResultsIconSize, kResultsIconSize);
}

void ResultsButton::resizeEvent(QResizeEvent*)
{
    if (m_spinner)
        m_spinner->setGeometry(iconRect().toAlignedRect());
}

void ResultsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset puts the middle of a 1-wide edge at 0.5, so that stroke lies wholly
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, m_style.radius, m_style.radius);
    switch (m_style.look) {
    case Look::gradient: {
        QLinearGradient fill(box.topLeft(), box.topRight());
        fill.setColorAt(0, m_style.color);
        fill.setColorAt(1, m_style.gradientEnd);
        painter.fillPath(shape, fill);
        break;
    }
    case Look::outlined:
        painter.setPen(QPen(m_style.color, 1.5));
        painter.drawPath(shape);
        break;
    case Look::tinted: {
        QColor tint = m_style.color;
        tint.setAlphaF(m_style.tintOpacity);
        painter.fillPath(shape, tint);
        QColor edge = m_style.color;
        // The edge is 2.5 times as opaque as the fill, capped at 1: 0.12 gives 0.3, and 0.5 gives
        // 1.
        edge.setAlphaF(std::min(1.0, m_style.tintOpacity * 2.5));
        painter.setPen(QPen(edge, 1.0));
        painter.drawPath(shape);
        break;
    }
    case Look::plain:
        break;
    }
    // Drawn over the look but before the icon and label, so those keep their colour while pressed;
    // the plain look shows it too.
    if (isDown() && isEnabled())
        painter.fillPath(shape, argb(AppColors::white, 30 / 255.0));

    const QRectF icon = iconRect();
    if (m_icon && !m_loading)
        MaterialIcons::paint(painter, icon, *m_icon, m_style.label.color);
    painter.setFont(m_style.label.font());
    painter.setPen(m_style.label.color);
    if (m_style.stacked) {
        const QRectF label(0, height() / 2 + 4, width(), height() / 2 - 8);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text());
    } else {
        // Must be the same test as in contentWidth(), or the label would not line up with the room
        // kept for the icon or spinner.
        const bool hasIcon = m_icon || m_loading;
        const QRectF label(
            hasIcon ? icon.right() + kResultsIconGap : (width() - contentWidth()) / 2, 0, width(), height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
