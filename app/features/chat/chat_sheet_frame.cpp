#include "app/features/chat/chat_sheet_frame.h"

#include "app/core/navigation/navigator.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double kSheetCorner = 24;
constexpr double kSheetHandleWidth = 40;
constexpr double kSheetHandleHeight = 4;
constexpr int kSheetWidth = 440;

} // namespace

ChatSheetFrame::ChatSheetFrame(QWidget* parent)
    : QWidget(parent)
    , m_style(ChatHomeStyle::current())
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(20, 26, 20, 12);
    m_column->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

void ChatSheetFrame::close(QWidget* inside, QVariant result)
{
    if (Navigator* navigator = Navigator::of(inside))
        navigator->pop(std::move(result));
}

QCoro::Task<QVariant> ChatSheetFrame::show(QWidget* context, ChatSheetFrame* sheet, const QString& name)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete sheet;
        co_return QVariant();
    }
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    co_return co_await navigator->pushPopup(sheet, options, { name, {} });
}

QSize ChatSheetFrame::sizeHint() const
{
    return { kSheetWidth, m_column->sizeHint().height() };
}

void ChatSheetFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const QRectF area(rect());
    panel.addRoundedRect(area.adjusted(0, 0, 0, kSheetCorner), kSheetCorner, kSheetCorner);
    painter.fillPath(panel, m_style.sheetBg);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.sheetHandle);
    painter.drawRoundedRect(QRectF((area.width() - kSheetHandleWidth) / 2, 10, kSheetHandleWidth, kSheetHandleHeight),
        kSheetHandleHeight / 2, kSheetHandleHeight / 2);
}

void ChatSheetFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatSheetFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::PopupFocusReason);
}
