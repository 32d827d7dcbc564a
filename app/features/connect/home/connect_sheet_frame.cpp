#include "app/features/connect/home/connect_sheet_frame.h"

#include "app/core/navigation/navigator.h"
#include "app/features/connect/home/connect_home_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

ConnectSheetFrame::ConnectSheetFrame(Look look, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(20, m_look.handle ? 28 : 20, 20, 20);
    m_column->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

void ConnectSheetFrame::close(QWidget* inside, QVariant result)
{
    if (Navigator* navigator = Navigator::of(inside))
        navigator->pop(std::move(result));
}

QCoro::Task<QVariant> ConnectSheetFrame::show(QWidget* context, ConnectSheetFrame* sheet, const QString& name)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete sheet;
        co_return QVariant();
    }
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    options.barrierColor = sheet->look().barrier;
    co_return co_await navigator->pushPopup(sheet, options, { name, {} });
}

QSize ConnectSheetFrame::sizeHint() const
{
    int height = m_column->sizeHint().height();
    if (const QWidget* host = parentWidget())
        height = std::min(height, int(host->height() * m_look.maxHeightShare));
    return { m_look.width, height };
}

void ConnectSheetFrame::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const QRectF area(rect());
    panel.addRoundedRect(area.adjusted(0, 0, 0, s.sheetRadius), s.sheetRadius, s.sheetRadius);
    painter.fillPath(panel, m_look.panel);
    if (!m_look.handle)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.sheetHandle);
    painter.drawRoundedRect(QRectF((area.width() - 40) / 2, 10, 40, 4), 2, 2);
}

void ConnectSheetFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ConnectSheetFrame::mousePressEvent(QMouseEvent* event)
{
    m_dragStartY = event->globalPosition().y();
    event->accept();
}

void ConnectSheetFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragStartY && event->globalPosition().y() - *m_dragStartY > kDragToClose) {
        m_dragStartY.reset();
        close(this);
    }
}

void ConnectSheetFrame::mouseReleaseEvent(QMouseEvent*)
{
    m_dragStartY.reset();
}

void ConnectSheetFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::PopupFocusReason);
}
