#include "app/core/navigation/scaffold_messenger.h"

#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMargin = 15;
constexpr int kSnackBarRadius = 4;

} // namespace

void SnackBarView::placeAlongBottom(const QSize& area, int side, int bottom)
{
    const int width = std::max(0, area.width() - 2 * side);
    const int height
        = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setGeometry(side, area.height() - bottom - height, width, height);
}

void SnackBarView::paintPanel(const QColor& colour, double radius)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, colour);
}

ScaffoldMessenger::ScaffoldMessenger(QWidget* parent)
    : QWidget(parent)
    , m_timer(new ClockTimer(this))
{
    setObjectName(QStringLiteral("scaffoldMessenger"));
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &ScaffoldMessenger::hideCurrentSnackBar);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("snackBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_label = plainLabel(m_bar);
    m_label->setObjectName(QStringLiteral("snackBarMessage"));
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    m_bar->hide();
}

ScaffoldMessenger* ScaffoldMessenger::maybeOf(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* messenger = qobject_cast<ScaffoldMessenger*>(const_cast<QWidget*>(w)))
            return messenger;
    }
    return nullptr;
}

void ScaffoldMessenger::setChild(QWidget* child)
{
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
        m_bar->raise();
    }
}

void ScaffoldMessenger::showSnackBar(const SnackBar& snackBar)
{
    m_queue.push_back(snackBar);
    if (!currentSnackBar())
        showNext();
}

void ScaffoldMessenger::hideCurrentSnackBar()
{
    if (!currentSnackBar())
        return;
    m_timer->stop();
    m_bar->hide();
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
    showNext();
}

QWidget* ScaffoldMessenger::currentSnackBar() const
{
    if (m_view)
        return m_view;
    return m_bar->isVisible() ? m_bar : nullptr;
}

void ScaffoldMessenger::showNext()
{
    if (m_queue.empty())
        return;
    const SnackBar next = m_queue.front();
    m_queue.pop_front();
    if (next.view) {
        m_view = next.view();
        m_view->setParent(this);
        m_view->place(size());
        m_view->show();
        m_view->raise();
        if (!next.persist)
            m_timer->start(next.durationMs);
        return;
    }
    m_label->setText(next.message);
    m_bar->setStyleSheet(
        QStringLiteral("#snackBar { background: %1; border-radius: %3px; } #snackBarMessage { color: %2; }")
            .arg(cssColor(next.backgroundColor), cssColor(next.textColor))
            .arg(kSnackBarRadius));
    placeSnackBar();
    m_bar->show();
    m_bar->raise();
    if (!next.persist)
        m_timer->start(next.durationMs);
}

void ScaffoldMessenger::placeSnackBar()
{
    const int width = std::max(0, this->width() - 2 * kMargin);
    const int height = m_bar->layout()->hasHeightForWidth() ? m_bar->layout()->totalHeightForWidth(width)
                                                            : m_bar->sizeHint().height();
    m_bar->setGeometry(kMargin, this->height() - kMargin - height, width, height);
}

void ScaffoldMessenger::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
    placeSnackBar();
    if (m_view)
        m_view->place(size());
}
