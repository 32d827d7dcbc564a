#include "app/core/navigation/navigator.h"

#include "app/core/design/page_transitions.h"
#include "app/core/navigation/navigator_key.h"
#include "packages/design_system/foundation/backdrop_blur.h"
#include "packages/design_system/foundation/keyboard_focus.h"
#include "packages/design_system/molecules/feedback/focus_ring.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The barrier under a popup: dims what lies beneath, catches every click, and holds the popup's
// content in its middle.
class PopupBarrier final : public QWidget {
public:
    PopupBarrier(QWidget* content, PopupRouteOptions options, std::function<void()> dismiss, QWidget* parent)
        : QWidget(parent)
        , m_content(content)
        , m_options(options)
        , m_dismiss(std::move(dismiss))
    {
        setObjectName(QStringLiteral("popupBarrier"));
        setAccessibleName(m_options.barrierLabel);
        setAttribute(Qt::WA_NoMousePropagation);
        content->setParent(this);
        content->show();
        if (m_options.backdropBlurSigma > 0) {
            m_backdrop = new BackdropBlur(this, m_options.backdropBlurSigma);
            connect(m_backdrop, &BackdropBlur::changed, this, qOverload<>(&QWidget::update));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_backdrop && !m_backdrop->image().isNull())
            painter.drawImage(QPointF(0, 0), m_backdrop->image());
        painter.fillRect(rect(), m_options.barrierColor);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (!m_content)
            return;
        if (m_options.placement == PopupRouteOptions::Placement::bottomSheet) {
            // Full width (at most the sheet's widest), as tall as it needs, on the bottom edge.
            const int width = std::min(this->width(), kSheetMaxWidth);
            int height
                = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
            height = std::min(height, this->height());
            m_content->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
            return;
        }
        const QSize available = size().shrunkBy(QMargins(24, 24, 24, 24));
        QSize wanted = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
        // A fixed or capped size wins over the hint: the content is centred at the size it takes,
        // and its height is the one its text needs at that width.
        wanted = wanted.boundedTo(m_content->maximumSize()).expandedTo(m_content->minimumSize());
        wanted = wanted.boundedTo(available).expandedTo(QSize(0, 0));
        if (m_content->hasHeightForWidth())
            wanted.setHeight(std::min(m_content->heightForWidth(wanted.width()), available.height()));
        QRect area(QPoint(0, 0), wanted);
        area.moveCenter(rect().center());
        m_content->setGeometry(area);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_options.barrierDismissible && m_content && !m_content->geometry().contains(event->position().toPoint()))
            m_dismiss();
    }

private:
    static constexpr int kSheetMaxWidth = 640;
    QPointer<QWidget> m_content;
    PopupRouteOptions m_options;
    std::function<void()> m_dismiss;
    BackdropBlur* m_backdrop = nullptr;
};

constexpr char kKeepsOnEscape[] = "talvioKeepsOnEscape";
constexpr char kBackAction[] = "talvioBackAction";
constexpr char kLeavesFieldsAlone[] = "talvioLeavesFieldsAlone";

bool isInside(const QWidget* widget, const QWidget* area)
{
    return widget && area && (widget == area || area->isAncestorOf(widget));
}

} // namespace

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator()
{
    // Whoever still waits for a route hears that it is gone.
    for (auto& route : m_routes)
        route->complete({});
}

Navigator* Navigator::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

void Navigator::setNavigatorKey(NavigatorKey& key)
{
    key.m_state = this;
}

void Navigator::setRoutes(QHash<QString, RouteFactory> routes)
{
    m_namedRoutes = std::move(routes);
}

void Navigator::setOnGenerateRoute(RouteFactory generator)
{
    m_generator = std::move(generator);
}

QCoro::Task<QVariant> Navigator::awaitResult(NavigatorRoute::ResultAwaiter awaiter)
{
    const QVariant result = co_await awaiter;
    co_return result;
}

NavigatorRoute& Navigator::addRoute(std::unique_ptr<NavigatorRoute> route)
{
    NavigatorRoute& added = *route;
    // The route takes the focus when none of its controls does, for its keys only.
    FocusRing::setRingless(route->widget());
    if (!m_routes.empty()) {
        NavigatorRoute& covered = *m_routes.back();
        if (QWidget* focus = window()->focusWidget(); isInside(focus, covered.host()))
            covered.setCoveredFocus(focus);
    }
    if (route->isPopup()) {
        QPointer<QWidget> content = route->widget();
        auto* barrier = new PopupBarrier(
            route->widget(), route->popupOptions(),
            [this, content] {
                const NavigatorRoute* top = topRoute();
                if (top && top->widget() == content)
                    pop();
            },
            this);
        route->setHost(barrier);
    } else {
        route->widget()->setParent(this);
    }
    m_routes.push_back(std::move(route));
    layoutRoutes();
    settleFocus();
    emit routesChanged();
    return added;
}

void Navigator::removeRouteAt(int index, QVariant result)
{
    std::unique_ptr<NavigatorRoute> route = std::move(m_routes[index]);
    m_routes.erase(m_routes.begin() + index);
    if (QWidget* host = route->host()) {
        host->hide();
        host->deleteLater();
    }
    route->complete(std::move(result));
}

QCoro::Task<QVariant> Navigator::push(QWidget* screen, RouteSettings settings)
{
    const QPixmap before = transitionStart();
    NavigatorRoute& route
        = addRoute(std::make_unique<NavigatorRoute>(NavigatorRoute::Kind::Page, screen, std::move(settings)));
    playTransition(true, before);
    return awaitResult(route.result());
}

QWidget* Navigator::buildRoute(const RouteSettings& settings) const
{
    if (auto it = m_namedRoutes.constFind(settings.name); it != m_namedRoutes.constEnd())
        return (*it)(settings);
    return m_generator ? m_generator(settings) : nullptr;
}

QCoro::Task<QVariant> Navigator::pushNamed(QString name, QVariant arguments)
{
    RouteSettings settings { std::move(name), std::move(arguments) };
    QWidget* screen = buildRoute(settings);
    if (!screen) {
        qWarning().noquote() << "[Navigator] no route named" << settings.name;
        return awaitResult(NavigatorRoute::ResultAwaiter {
            std::make_shared<NavigatorRoute::Completion>(NavigatorRoute::Completion { true, {}, nullptr }) });
    }
    return push(screen, std::move(settings));
}

QCoro::Task<QVariant> Navigator::pushReplacement(QWidget* screen, RouteSettings settings, QVariant result)
{
    const int below = depth() - 1;
    const QPixmap before = transitionStart();
    NavigatorRoute& route
        = addRoute(std::make_unique<NavigatorRoute>(NavigatorRoute::Kind::Page, screen, std::move(settings)));
    if (below >= 0)
        removeRouteAt(below, std::move(result));
    layoutRoutes();
    emit routesChanged();
    playTransition(true, before);
    return awaitResult(route.result());
}

QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(QWidget* screen, RoutePredicate predicate, RouteSettings settings)
{
    const QPixmap before = transitionStart();
    NavigatorRoute& route
        = addRoute(std::make_unique<NavigatorRoute>(NavigatorRoute::Kind::Page, screen, std::move(settings)));
    for (int i = depth() - 2; i >= 0 && !predicate(*m_routes[i]); --i)
        removeRouteAt(i, {});
    layoutRoutes();
    emit routesChanged();
    playTransition(true, before);
    return awaitResult(route.result());
}

QCoro::Task<QVariant> Navigator::pushPopup(QWidget* content, PopupRouteOptions options, RouteSettings settings)
{
    NavigatorRoute& route = addRoute(
        std::make_unique<NavigatorRoute>(NavigatorRoute::Kind::Popup, content, std::move(settings), options));
    return awaitResult(route.result());
}

bool Navigator::canPop() const
{
    return depth() > 1;
}

bool Navigator::maybePop()
{
    const NavigatorRoute* top = topRoute();
    if (!top)
        return false;
    if (QWidget* widget = top->widget()) {
        const QVariant back = widget->property(kBackAction);
        if (back.isValid()) {
            // Copied: the action may close its own route.
            const auto action = back.value<std::function<void()>>();
            action();
            return true;
        }
    }
    if (!canPop() || !closesOnEscape(top->widget()))
        return false;
    return pop();
}

void Navigator::setBackAction(QWidget* routeWidget, std::function<void()> back)
{
    routeWidget->setProperty(kBackAction, back ? QVariant::fromValue(std::move(back)) : QVariant());
}

void Navigator::setClosesOnEscape(QWidget* routeWidget, bool closes)
{
    routeWidget->setProperty(kKeepsOnEscape, closes ? QVariant() : QVariant(true));
}

bool Navigator::closesOnEscape(const QWidget* routeWidget)
{
    return !routeWidget || !routeWidget->property(kKeepsOnEscape).toBool();
}

void Navigator::setFocusesFirstField(QWidget* routeWidget, bool focuses)
{
    routeWidget->setProperty(kLeavesFieldsAlone, focuses ? QVariant() : QVariant(true));
}

bool Navigator::pop(QVariant result)
{
    if (!canPop())
        return false;
    const QPixmap before = topRoute()->isPopup() ? QPixmap() : transitionStart();
    removeRouteAt(depth() - 1, std::move(result));
    layoutRoutes();
    settleFocus();
    emit routesChanged();
    playTransition(false, before);
    return true;
}

bool Navigator::removeRoute(const QWidget* screen, QVariant result)
{
    if (depth() <= 1)
        return false;
    for (int i = depth() - 1; i >= 0; --i) {
        if (m_routes[i]->widget() != screen)
            continue;
        const bool top = i == depth() - 1;
        const QPixmap before = top && !m_routes[i]->isPopup() ? transitionStart() : QPixmap();
        removeRouteAt(i, std::move(result));
        layoutRoutes();
        settleFocus();
        emit routesChanged();
        if (top)
            playTransition(false, before);
        return true;
    }
    return false;
}

void Navigator::popUntil(const RoutePredicate& predicate)
{
    while (canPop() && !predicate(*m_routes.back()))
        pop();
}

Navigator::RoutePredicate Navigator::withName(const QString& name)
{
    return [name](const NavigatorRoute& route) { return route.settings().name == name; };
}

Navigator::RoutePredicate Navigator::never()
{
    return [](const NavigatorRoute&) { return false; };
}

const NavigatorRoute* Navigator::topRoute() const
{
    return m_routes.empty() ? nullptr : m_routes.back().get();
}

const NavigatorRoute* Navigator::routeAt(int index) const
{
    return index >= 0 && index < depth() ? m_routes[index].get() : nullptr;
}

QWidget* Navigator::currentScreen() const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (!(*it)->isPopup())
            return (*it)->widget();
    }
    return nullptr;
}

bool Navigator::isFirst(const NavigatorRoute& route) const
{
    return !m_routes.empty() && m_routes.front().get() == &route;
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    // With nothing focused a key goes to the window itself, past the navigator.
    if (watched == m_window && event->type() == QEvent::KeyPress && !m_window->focusWidget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && (key->isAutoRepeat() || maybePop()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    // Escape that no widget of the top route took: the back action, once per press.
    if (event->key() == Qt::Key_Escape && (event->isAutoRepeat() || maybePop())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutRoutes();
}

void Navigator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (window() == m_window || window() == this)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window();
    m_window->installEventFilter(this);
    settleFocus();
}

void Navigator::settleFocus()
{
    NavigatorRoute* top = m_routes.empty() ? nullptr : m_routes.back().get();
    if (!top || !top->host() || !top->widget())
        return;
    QWidget* focus = window()->focusWidget();
    // Back on top: the focus returns where it was.
    if (QWidget* covered = top->coveredFocus()) {
        top->setCoveredFocus(nullptr);
        if (isInside(covered, top->host()) && covered->isEnabled() && covered->isVisibleTo(top->host())) {
            if (focus != covered)
                covered->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A control of the route has it already (the route chose one itself).
    if (isInside(focus, top->host()) && focus != top->host() && focus != top->widget())
        return;
    if (!top->widget()->property(kLeavesFieldsAlone).toBool() && KeyboardFocus::focusFirstField(top->widget()))
        return;
    // Else the route itself, so its keys and Escape reach it.
    if (focus != top->widget())
        top->widget()->setFocus(Qt::OtherFocusReason);
}

void Navigator::layoutRoutes()
{
    int topPage = -1;
    for (int i = depth() - 1; i >= 0; --i) {
        if (!m_routes[i]->isPopup()) {
            topPage = i;
            break;
        }
    }
    for (int i = 0; i < depth(); ++i) {
        QWidget* host = m_routes[i]->host();
        if (!host)
            continue;
        const bool visible = i >= topPage && (i == topPage || m_routes[i]->isPopup());
        host->setGeometry(rect());
        host->setVisible(visible);
        if (visible)
            host->raise();
    }
    // A transition under way stays over the pages until it ends.
    for (auto* transition : findChildren<CPageTransition*>(QString(), Qt::FindDirectChildrenOnly)) {
        transition->setGeometry(rect());
        transition->raise();
    }
}

QPixmap Navigator::transitionStart()
{
    if (!isVisible() || !currentScreen())
        return {};
    return grab();
}

void Navigator::playTransition(bool push, const QPixmap& before)
{
    QWidget* page = currentScreen();
    if (before.isNull() || !page || !isVisible())
        return;
    const QPixmap now = CPageTransition::snapshot(page, size());
    if (push)
        CPageTransition::fromSnapshots(CPageTransition::Kind::push, this, before, now);
    else
        CPageTransition::fromSnapshots(CPageTransition::Kind::pop, this, now, before);
}
