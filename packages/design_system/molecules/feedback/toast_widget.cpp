#include "packages/design_system/molecules/feedback/toast_widget.h"

#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/backdrop_blur.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/text_painter.h"
#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/app_text_styles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kToastWidgetRadius = 12;
constexpr double kToastBlurSigma = 20;
constexpr double kPanelOpacity = 0.95;
constexpr double kPaddingX = 16;
constexpr double kPaddingY = 8;
constexpr double kToastWidgetIconSize = 20;
constexpr double kIconPadding = 4;
constexpr double kIconCircle = kToastWidgetIconSize + 2 * kIconPadding;
constexpr double kToastGap = 8;
// Room around the panel for its shadow (blur 20, 4 down).
constexpr int kShadowRoom = 40;

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QList<BoxShadow> toastShadow(const QColor& color)
{
    return { BoxShadow { withOpacity(color, 0.1), QPointF(0, 4), 20, 0 } };
}

} // namespace

ToastWidget::ToastWidget(const QString& message, ToastType type, ToastPosition, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_type(type)
    , m_entrance(new AnimationController(kEntranceMs, this))
    , m_backdrop(new BackdropBlur(this, kToastBlurSigma))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_entrance, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_backdrop, &BackdropBlur::changed, this, qOverload<>(&QWidget::update));
    m_entrance->forward();
}

double ToastWidget::entrance() const
{
    return Curves::easeOut.transform(m_entrance->value());
}

bool ToastWidget::isMessageElided() const
{
    return m_elided;
}

QRect ToastWidget::panelGeometry() const
{
    return m_panel;
}

void ToastWidget::place(const QSize& overlay)
{
    const double maxPanel = std::min<double>(kMaxWidth, overlay.width() - 2 * kSideInset);
    const double maxText = std::max(0.0, maxPanel - 2 * kPaddingX - kIconCircle - kToastGap);
    TextPainter text(m_message, AppTextStyles::toastMessage(), kMaxLines);
    text.layout(maxText);
    m_elided = text.didExceedMaxLines();
    // A message that wraps takes the whole width it may; a short one only what it needs.
    const double textWidth = text.lineCount() > 1 ? maxText : text.size().width();
    const double panelWidth = 2 * kPaddingX + kIconCircle + kToastGap + textWidth;
    const double panelHeight = 2 * kPaddingY + std::max(kIconCircle, text.size().height());
    m_panelSize = QSize(static_cast<int>(std::ceil(panelWidth)), static_cast<int>(std::ceil(panelHeight)));
    const int x = kSideInset + static_cast<int>((overlay.width() - 2 * kSideInset - m_panelSize.width()) / 2);
    const int y = overlay.height() - kBottomInset - m_panelSize.height();
    m_panel = QRect(QPoint(x, y), m_panelSize);
    // The widget also spans the distance the panel slides up from, below its resting place.
    setGeometry(m_panel.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom + m_panelSize.height()));
}

QRectF ToastWidget::panelInWidget() const
{
    const double slide = (1.0 - entrance()) * m_panelSize.height();
    return QRectF(QPointF(kShadowRoom, kShadowRoom + slide), QSizeF(m_panelSize));
}

void ToastWidget::paintEvent(QPaintEvent*)
{
    const ToastConfig config = m_type.config();
    const QRectF panel = panelInWidget();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(entrance());

    BoxShadow::paint(painter, panel, kToastWidgetRadius, toastShadow(config.color));
    QPainterPath shape;
    shape.addRoundedRect(panel, kToastWidgetRadius, kToastWidgetRadius);
    painter.save();
    painter.setClipPath(shape);
    if (!m_backdrop->image().isNull())
        painter.drawImage(QPointF(0, 0), m_backdrop->image());
    painter.fillPath(shape, withOpacity(argb(AppColors::toastPanel), kPanelOpacity));
    painter.restore();
    QPainterPath border;
    border.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), kToastWidgetRadius - 0.5, kToastWidgetRadius - 0.5);
    painter.setPen(QPen(withOpacity(config.color, 0.3), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);

    const double maxText = panel.width() - 2 * kPaddingX - kIconCircle - kToastGap;
    TextPainter text(m_message, AppTextStyles::toastMessage(), kMaxLines);
    text.layout(maxText);
    const double contentHeight = std::max(kIconCircle, text.size().height());
    const double top = panel.top() + kPaddingY;
    const QRectF circle(panel.left() + kPaddingX, top + (contentHeight - kIconCircle) / 2, kIconCircle, kIconCircle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(config.color, 0.2));
    painter.drawEllipse(circle);
    MaterialIcons::paint(
        painter, circle.adjusted(kIconPadding, kIconPadding, -kIconPadding, -kIconPadding), config.icon, config.color);
    text.paint(painter, QPointF(circle.right() + kToastGap, top + (contentHeight - text.size().height()) / 2));
}
