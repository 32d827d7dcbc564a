#include "app/widgets/bottom_sheet_frame.h"

#include "app/core/navigation/navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

BottomSheetFrame::BottomSheetFrame(Look look, QWidget* parent)
    : QWidget(parent)
    , m_frame(std::move(look))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(m_frame.margins);
    m_column->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

void BottomSheetFrame::close(QWidget* inside, QVariant result)
{
    if (Navigator* navigator = Navigator::of(inside))
        navigator->pop(std::move(result));
}

QCoro::Task<QVariant> BottomSheetFrame::show(QWidget* context, QWidget* sheet, const QString& name)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete sheet;
        co_return QVariant();
    }
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    if (const auto* frame = qobject_cast<const BottomSheetFrame*>(sheet); frame && frame->m_frame.barrier)
        options.barrierColor = *frame->m_frame.barrier;
    co_return co_await navigator->pushPopup(sheet, options, { name, {} });
}

QSize BottomSheetFrame::sizeHint() const
{
    int height = m_column->sizeHint().height();
    if (const QWidget* host = parentWidget(); host && m_frame.maxHeightShare)
        height = std::min(height, int(host->height() * *m_frame.maxHeightShare));
    return { m_frame.width, height };
}

void BottomSheetFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const QRectF area(rect());
    panel.addRoundedRect(area.adjusted(0, 0, 0, m_frame.corner), m_frame.corner, m_frame.corner);
    painter.fillPath(panel, m_frame.panel);
    if (!m_frame.handle)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(*m_frame.handle);
    painter.drawRoundedRect(QRectF((area.width() - 40) / 2, 10, 40, 4), 2, 2);
}

void BottomSheetFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheetFrame::mousePressEvent(QMouseEvent* event)
{
    if (!m_frame.dragToClose) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragStartY = event->globalPosition().y();
    event->accept();
}

void BottomSheetFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStartY) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (event->globalPosition().y() - *m_dragStartY > kDragToClose) {
        m_dragStartY.reset();
        close(this);
    }
}

void BottomSheetFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (!std::exchange(m_dragStartY, std::nullopt))
        QWidget::mouseReleaseEvent(event);
}

void BottomSheetFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::PopupFocusReason);
}
