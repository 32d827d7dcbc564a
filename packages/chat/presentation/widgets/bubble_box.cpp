#include "packages/chat/presentation/widgets/bubble_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kRadius = 16.0;
constexpr double kOwnCorner = 4.0;
constexpr double kMaxWidthShare = 0.75;

} // namespace

BubbleBox::BubbleBox(const QColor& fill, bool alignRight, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_alignRight(alignRight)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
}

void BubbleBox::paintEvent(QPaintEvent*)
{
    const QRectF r = QRectF(rect());
    const double bottomLeft = m_alignRight ? kRadius : kOwnCorner;
    const double bottomRight = m_alignRight ? kOwnCorner : kRadius;
    QPainterPath path;
    path.moveTo(r.left() + kRadius, r.top());
    path.lineTo(r.right() - kRadius, r.top());
    path.arcTo(QRectF(r.right() - 2 * kRadius, r.top(), 2 * kRadius, 2 * kRadius), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.arcTo(
        QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight), 0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + kRadius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * kRadius, 2 * kRadius), 180, -90);
    path.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, m_fill);
}

BubbleRow::BubbleRow(BubbleBox* bubble, bool alignRight, QWidget* parent)
    : QWidget(parent)
    , m_bubble(bubble)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    if (alignRight)
        layout->addStretch(1);
    layout->addWidget(bubble);
    if (!alignRight)
        layout->addStretch(1);
}

void BubbleRow::resizeEvent(QResizeEvent* event)
{
    m_bubble->setMaximumWidth(static_cast<int>(width() * kMaxWidthShare));
    QWidget::resizeEvent(event);
}
