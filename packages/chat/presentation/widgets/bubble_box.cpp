#include "packages/chat/presentation/widgets/bubble_box.h"

#include "packages/chat/presentation/widgets/chat_module_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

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
    const ChatModuleStyle& style = ChatModuleStyle::standard();
    const double radius = style.bubbleRadius;
    const double ownCorner = style.ownCorner;
    const QRectF r = QRectF(rect());
    const double bottomLeft = m_alignRight ? radius : ownCorner;
    const double bottomRight = m_alignRight ? ownCorner : radius;
    QPainterPath path;
    path.moveTo(r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.arcTo(
        QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight), 0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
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

void BubbleRow::setScreenWidth(int width)
{
    m_bubble->setMaximumWidth(static_cast<int>(width * kMaxWidthShare));
}
