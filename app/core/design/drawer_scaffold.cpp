#include "app/core/design/drawer_scaffold.h"

#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>

namespace {

// Dims the body in step with the panel and closes it on a tap.
class DrawerScrim final : public QWidget {
public:
    DrawerScrim(std::function<double()> opacity, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_opacity(std::move(opacity))
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("drawerScrim"));
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor color = argb(AppColors::barrier);
        color.setAlphaF(color.alphaF() * m_opacity());
        QPainter(this).fillRect(rect(), color);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        m_onTap();
    }

private:
    std::function<double()> m_opacity;
    std::function<void()> m_onTap;
};

// The strip along the trailing edge where a drag pulls the panel out.
class DrawerEdge final : public QWidget {
public:
    explicit DrawerEdge(DrawerScaffold* scaffold)
        : QWidget(scaffold)
        , m_scaffold(scaffold)
    {
        setObjectName(QStringLiteral("drawerEdge"));
        setProperty(DrawerScaffold::kOwnsHorizontalDrag, true);
        setAttribute(Qt::WA_NoMousePropagation);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        event->accept();
        m_scaffold->beginEdgeDrag(mapTo(m_scaffold, event->position()).x(), Clock::instance().monotonicMs());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        event->accept();
        m_scaffold->updateEdgeDrag(mapTo(m_scaffold, event->position()).x(), Clock::instance().monotonicMs());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        m_scaffold->endEdgeDrag();
    }

private:
    DrawerScaffold* m_scaffold;
};

} // namespace

DrawerScaffold::DrawerScaffold(QWidget* body, DrawerBuilder endDrawer, QWidget* parent)
    : QWidget(parent)
    , m_body(body)
    , m_buildEndDrawer(std::move(endDrawer))
    , m_slide(new AnimationController(kSlideDurationMs, this))
{
    setObjectName(QStringLiteral("drawerScaffold"));
    m_body->setParent(this);
    m_scrim = new DrawerScrim(
        [this] { return Curves::fastOutSlowIn.transform(m_slide->value()); }, [this] { closeEndDrawer(); }, this);
    m_scrim->setProperty(kOwnsHorizontalDrag, true);
    m_scrim->hide();
    m_edge = new DrawerEdge(this);
    m_edge->hide();
    connect(m_slide, &AnimationController::valueChanged, this, [this] {
        layoutDrawer();
        m_scrim->update();
    });
    connect(m_slide, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::dismissed)
            onSlideFinished();
    });
    // Only while the panel shows: otherwise Escape is the screen's own (its back).
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (isEndDrawerOpen())
            closeEndDrawer();
    });
}

DrawerScaffold::~DrawerScaffold() = default;

DrawerScaffold* DrawerScaffold::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scaffold = qobject_cast<DrawerScaffold*>(const_cast<QWidget*>(w)))
            return scaffold;
    }
    return nullptr;
}

bool DrawerScaffold::isEndDrawerOpen() const
{
    return m_drawer
        && (m_slide->status() == AnimationController::Status::forward
            || m_slide->status() == AnimationController::Status::completed);
}

bool DrawerScaffold::showDrawer()
{
    if (!m_drawer) {
        if (!m_buildEndDrawer)
            return false;
        m_drawer = m_buildEndDrawer();
        if (!m_drawer)
            return false;
        m_drawer->setParent(this);
        m_drawer->setProperty(kOwnsHorizontalDrag, true);
    }
    m_escape->setEnabled(true);
    m_scrim->setGeometry(rect());
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
    layoutDrawer();
    m_drawer->setFocus();
    return true;
}

void DrawerScaffold::openEndDrawer()
{
    if (isEndDrawerOpen() || !showDrawer())
        return;
    layoutEdge();
    m_slide->forward();
}

void DrawerScaffold::setDragEnabled(bool enabled)
{
    m_dragEnabled = enabled;
    layoutEdge();
}

void DrawerScaffold::beginEdgeDrag(double x, qint64 atMs)
{
    if (!m_dragEnabled || m_dragging || isEndDrawerOpen())
        return;
    m_slide->stop();
    if (!showDrawer())
        return;
    m_dragging = true;
    m_linearSlide = true;
    m_dragStartX = x;
    m_dragStartValue = m_slide->value();
    m_lastDragX = x;
    m_lastDragMs = atMs;
    m_dragVelocity = 0.0;
}

void DrawerScaffold::updateEdgeDrag(double x, qint64 atMs)
{
    if (!m_dragging)
        return;
    // Inwards is to the left, or to the right in a right-to-left language.
    const double inward = layoutDirection() == Qt::RightToLeft ? 1.0 : -1.0;
    const qint64 dt = std::max<qint64>(1, atMs - m_lastDragMs);
    m_dragVelocity = (x - m_lastDragX) * inward * 1000.0 / double(dt);
    m_lastDragX = x;
    m_lastDragMs = atMs;
    const int width = drawerWidth();
    if (width > 0)
        m_slide->setValue(std::clamp(m_dragStartValue + (x - m_dragStartX) * inward / width, 0.0, 1.0));
}

void DrawerScaffold::endEdgeDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    layoutEdge();
    const bool open = std::abs(m_dragVelocity) >= kFlingVelocity ? m_dragVelocity > 0 : m_slide->value() >= 0.5;
    if (open) {
        m_slide->forward();
    } else {
        m_slide->reverse();
        if (m_slide->status() == AnimationController::Status::dismissed)
            onSlideFinished();
    }
}

void DrawerScaffold::closeEndDrawer()
{
    if (!m_drawer)
        return;
    m_slide->reverse();
    // Already closed (a panel that never slid in): nothing animates, so finish at once.
    if (m_slide->status() == AnimationController::Status::dismissed)
        onSlideFinished();
}

void DrawerScaffold::onSlideFinished()
{
    m_linearSlide = false;
    m_escape->setEnabled(false);
    m_scrim->hide();
    if (QWidget* drawer = m_drawer) {
        m_drawer = nullptr;
        drawer->hide();
        drawer->deleteLater();
    }
    layoutEdge();
}

void DrawerScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_body->setGeometry(rect());
    m_scrim->setGeometry(rect());
    layoutDrawer();
    layoutEdge();
}

int DrawerScaffold::drawerWidth() const
{
    return std::clamp(width() - 56, 0, kDrawerWidth);
}

void DrawerScaffold::layoutDrawer()
{
    if (!m_drawer)
        return;
    const int panel = drawerWidth();
    // A panel pulled out by a drag keeps to the pointer and slides on evenly; one opened by itself
    // eases.
    const double value = m_linearSlide ? m_slide->value() : Curves::fastOutSlowIn.transform(m_slide->value());
    const double shown = value * panel;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int x = rightToLeft ? qRound(shown) - panel : width() - qRound(shown);
    m_drawer->setGeometry(x, 0, panel, height());
}

void DrawerScaffold::layoutEdge()
{
    // The strip that holds a drag in progress keeps it (a hidden widget would lose the pointer).
    const bool shown = m_dragEnabled && (!m_drawer || m_dragging);
    m_edge->setVisible(shown);
    if (!shown)
        return;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    m_edge->setGeometry(rightToLeft ? 0 : width() - kEdgeDragWidth, 0, kEdgeDragWidth, height());
    m_edge->raise();
}
