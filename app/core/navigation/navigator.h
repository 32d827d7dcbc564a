#pragma once

#include "app/core/navigation/navigator_route.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class NavigatorKey;

// A stack of screens, each filling the navigator, with popups (dialogs over a barrier) stacked
// above them. Only the top page and the popups above it are shown. While the navigator is on
// screen, a page pushed or popped plays the app-wide page transition over the new state; the
// stack itself changes at once. Every push returns a task that
// completes with the value its route is popped with; a route removed without a pop completes with
// an invalid QVariant. The navigator owns the widgets pushed on it and deletes them when their
// route leaves the stack.
//
// The keyboard follows the stack: a route that comes on top takes the focus (back where it was
// when the route was covered, else its first text field, else the route itself), and Escape that
// no widget of the route takes is the back action: it closes the top popup or pops the top page
// without a value, unless the route keeps itself on Escape or answers it with a back action of
// its own.
class Navigator : public QWidget {
    Q_OBJECT
public:
    // Builds the screen of a route name; nullptr when the name has no route.
    using RouteFactory = std::function<QWidget*(const RouteSettings&)>;
    using RoutePredicate = std::function<bool(const NavigatorRoute&)>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator at or above context, or none.
    static Navigator* of(const QWidget* context);
    // Makes key name this navigator.
    void setNavigatorKey(NavigatorKey& key);

    // Named routes, looked up first; then the generator.
    void setRoutes(QHash<QString, RouteFactory> routes);
    void setOnGenerateRoute(RouteFactory generator);

    QCoro::Task<QVariant> push(QWidget* screen, RouteSettings settings = {});
    // Pushes the screen of a named route; completes at once with an invalid QVariant (and pushes
    // nothing) when the name has no route.
    QCoro::Task<QVariant> pushNamed(QString name, QVariant arguments = {});
    // The screen a route name builds (named routes first, then the generator); nullptr when the
    // name has no route. The caller owns it until it is pushed.
    QWidget* buildRoute(const RouteSettings& settings) const;
    // Pushes screen in place of the top route, which completes with result.
    QCoro::Task<QVariant> pushReplacement(QWidget* screen, RouteSettings settings = {}, QVariant result = {});
    // Pushes screen, then removes the routes below it until one satisfies predicate (all of them
    // when none does).
    QCoro::Task<QVariant> pushAndRemoveUntil(QWidget* screen, RoutePredicate predicate, RouteSettings settings = {});
    QCoro::Task<QVariant> pushPopup(QWidget* content, PopupRouteOptions options, RouteSettings settings = {});

    // Pops the top route with result; the last route is never popped.
    bool canPop() const;
    bool pop(QVariant result = {});
    // The back action (Escape): runs the top route's own back action when it has one, else pops
    // the top route without a value unless it is the last one or keeps itself on Escape; false
    // when nothing was run or popped.
    bool maybePop();
    // A route that refuses to be popped by the back action runs back instead (wherever the
    // keyboard focus is, none included); an empty back takes it away.
    static void setBackAction(QWidget* routeWidget, std::function<void()> back);
    // Whether Escape closes the route of widget (true unless set otherwise): a progress indicator
    // or a screen that answers Escape itself stays.
    static void setClosesOnEscape(QWidget* routeWidget, bool closes);
    static bool closesOnEscape(const QWidget* routeWidget);
    // Whether the route of widget puts the keyboard in its first text field when it comes on top
    // (true unless set otherwise): a sheet over a screen whose keys act while it is open keeps
    // its field for a click.
    static void setFocusesFirstField(QWidget* routeWidget, bool focuses);
    // Pops until the top route satisfies predicate or only one route is left.
    void popUntil(const RoutePredicate& predicate);
    // Removes the route of screen wherever it stands, completing it with result; false when no
    // route holds it. The last route is never removed.
    bool removeRoute(const QWidget* screen, QVariant result = {});

    static RoutePredicate withName(const QString& name);
    static RoutePredicate never();

    int depth() const { return static_cast<int>(m_routes.size()); }
    const NavigatorRoute* topRoute() const;
    const NavigatorRoute* routeAt(int index) const;
    // The screen of the top page.
    QWidget* currentScreen() const;
    bool isFirst(const NavigatorRoute& route) const;

signals:
    void routesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Moves the focus into the top route when it is not there yet.
    void settleFocus();
    NavigatorRoute& addRoute(std::unique_ptr<NavigatorRoute> route);
    void removeRouteAt(int index, QVariant result);
    void layoutRoutes();
    // What the navigator shows now, when a page change from here would be seen; else nothing.
    QPixmap transitionStart();
    void playTransition(bool push, const QPixmap& before);
    static QCoro::Task<QVariant> awaitResult(NavigatorRoute::ResultAwaiter awaiter);

    std::vector<std::unique_ptr<NavigatorRoute>> m_routes;
    // The window whose keys reach it while nothing has the focus.
    QPointer<QWidget> m_window;
    QHash<QString, RouteFactory> m_namedRoutes;
    RouteFactory m_generator;
};
