#include "app/core/design/drawer_scaffold.h"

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
    m_scrim->hide();
    connect(m_slide, &AnimationController::valueChanged, this, [this] {
        layoutDrawer();
        m_scrim->update();
    });
    connect(m_slide, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::dismissed)
            onSlideFinished();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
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

void DrawerScaffold::openEndDrawer()
{
    if (isEndDrawerOpen() || !m_buildEndDrawer)
        return;
    if (!m_drawer) {
        m_drawer = m_buildEndDrawer();
        if (!m_drawer)
            return;
        m_drawer->setParent(this);
    }
    m_scrim->setGeometry(rect());
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
    layoutDrawer();
    m_drawer->setFocus();
    m_slide->forward();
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
    m_scrim->hide();
    if (QWidget* drawer = m_drawer) {
        m_drawer = nullptr;
        drawer->hide();
        drawer->deleteLater();
    }
}

void DrawerScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_body->setGeometry(rect());
    m_scrim->setGeometry(rect());
    layoutDrawer();
}

void DrawerScaffold::layoutDrawer()
{
    if (!m_drawer)
        return;
    const int drawerWidth = std::clamp(width() - 56, 0, kDrawerWidth);
    const double shown = Curves::fastOutSlowIn.transform(m_slide->value()) * drawerWidth;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int x = rightToLeft ? qRound(shown) - drawerWidth : width() - qRound(shown);
    m_drawer->setGeometry(x, 0, drawerWidth, height());
}
