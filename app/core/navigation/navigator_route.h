#pragma once

#include "packages/design_system/tokens/app_colors.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <memory>

// The name and arguments a route was pushed with.
struct RouteSettings {
    QString name;
    QVariant arguments;
};

// How a popup route is shown: the barrier's colour (over a blurred backdrop when asked) and label,
// whether a tap on it closes the popup, and where the popup sits (centred, or as a sheet along the
// bottom edge).
struct PopupRouteOptions {
    enum class Placement { centred, bottomSheet };
    QColor barrierColor = argb(AppColors::barrier);
    bool barrierDismissible = true;
    Placement placement = Placement::centred;
    // Above 0: what lies behind the barrier is blurred with this sigma under its colour.
    double backdropBlurSigma = 0;
    // The barrier's accessible name, when it has one.
    QString barrierLabel {};
};

// One entry of a Navigator's stack: a full-screen page, or a popup (a dialog over a barrier)
// shown above the pages beneath it.
class NavigatorRoute {
public:
    enum class Kind { Page, Popup };

    // Resolves once with the value the route was popped with (an invalid QVariant when it was
    // removed or popped without one).
    class Completion {
    public:
        bool done = false;
        QVariant result;
        std::coroutine_handle<> waiter;
        void complete(QVariant value);
    };
    // co_await route.result() inside a coroutine.
    struct ResultAwaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> handle) const { completion->waiter = handle; }
        QVariant await_resume() const { return completion->result; }
    };

    NavigatorRoute(Kind kind, QWidget* widget, RouteSettings settings, PopupRouteOptions options = {});

    Kind kind() const { return m_kind; }
    bool isPopup() const { return m_kind == Kind::Popup; }
    // The screen of a page, or the content of a popup.
    QWidget* widget() const { return m_widget; }
    // What the navigator shows: the screen itself, or the popup's barrier holding its content.
    QWidget* host() const { return m_host; }
    void setHost(QWidget* host) { m_host = host; }
    const RouteSettings& settings() const { return m_settings; }
    const PopupRouteOptions& popupOptions() const { return m_options; }

    // The widget that had the focus when another route covered this one.
    QWidget* coveredFocus() const { return m_coveredFocus; }
    void setCoveredFocus(QWidget* widget) { m_coveredFocus = widget; }

    ResultAwaiter result() const { return ResultAwaiter { m_completion }; }
    void complete(QVariant value) { m_completion->complete(std::move(value)); }

private:
    Kind m_kind;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_host;
    RouteSettings m_settings;
    PopupRouteOptions m_options;
    QPointer<QWidget> m_coveredFocus;
    std::shared_ptr<Completion> m_completion = std::make_shared<Completion>();
};
