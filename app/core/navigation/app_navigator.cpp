#include "app/core/navigation/app_navigator.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"

namespace {

Navigator* navigatorFor(QWidget* context)
{
    if (Navigator* nearest = Navigator::of(context))
        return nearest;
    return AppNavigator::state();
}

QCoro::Task<QVariant> nothing()
{
    co_return QVariant();
}

// No navigator to push on: the screen is dropped and the push completes with no result.
QCoro::Task<QVariant> dropped(QWidget* screen)
{
    qWarning().noquote() << "[AppNavigator] no navigator to show" << screen->metaObject()->className();
    delete screen;
    return nothing();
}

} // namespace

AppNavigator& AppNavigator::instance()
{
    static AppNavigator navigator;
    return navigator;
}

AppNavigator& appNavigator()
{
    return AppNavigator::instance();
}

NavigatorKey& AppNavigator::navigatorKey()
{
    static NavigatorKey key;
    return key;
}

QWidget* AppNavigator::context()
{
    return navigatorKey().currentContext();
}

Navigator* AppNavigator::state()
{
    return navigatorKey().currentState();
}

QWidget* AppNavigator::buildSideMenu(const QWidget* context)
{
    const Navigator* navigator = Navigator::of(context);
    QWidget* menu = navigator ? navigator->buildRoute({ QString::fromLatin1(kSideMenuRoute), {} }) : nullptr;
    return menu ? menu : new QWidget;
}

QCoro::Task<QVariant> AppNavigator::push(QWidget* context, QWidget* screen)
{
    Navigator* navigator = navigatorFor(context);
    return navigator ? navigator->push(screen) : dropped(screen);
}

QCoro::Task<QVariant> AppNavigator::pushAndRemoveUntil(QWidget* context, QWidget* screen)
{
    Navigator* navigator = navigatorFor(context);
    return navigator ? navigator->pushAndRemoveUntil(screen, Navigator::never()) : dropped(screen);
}

QCoro::Task<QVariant> AppNavigator::pushNamed(QWidget* context, QString name, QVariant arguments)
{
    Navigator* navigator = navigatorFor(context);
    if (!navigator) {
        qWarning().noquote() << "[AppNavigator] no navigator to open" << name;
        return nothing();
    }
    return navigator->pushNamed(std::move(name), std::move(arguments));
}

QCoro::Task<QVariant> AppNavigator::pushWithMagentaTransition(QWidget* context, QWidget* screen)
{
    return push(context, screen);
}

QCoro::Task<> AppNavigator::toTermsAndPrivacy(QWidget* context)
{
    co_await pushNamed(context, QString::fromLatin1(kTermsAndPrivacyRoute));
}

QCoro::Task<> AppNavigator::toSupportAndFeedback(QWidget* context)
{
    co_await pushNamed(context, QString::fromLatin1(kSupportAndFeedbackRoute));
}

QCoro::Task<> AppNavigator::toSettings(QWidget* context)
{
    co_await pushNamed(context, QString::fromLatin1(kSettingsRoute));
}

QCoro::Task<> AppNavigator::toProfileEdit(QWidget* context)
{
    // The magenta transition is the same route and transition as a push.
    co_await pushNamed(context, QString::fromLatin1(kProfileEditRoute));
}

QCoro::Task<> AppNavigator::toLanguagePicker(QWidget* context)
{
    co_await pushNamed(context, QString::fromLatin1(kLanguagePickerRoute));
}

QCoro::Task<std::optional<QString>> AppNavigator::toUsernameChange(QWidget* context, QString currentHandle)
{
    const QVariant result = co_await pushNamed(context, QString::fromLatin1(kUsernameChangeRoute), currentHandle);
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<> AppNavigator::toChatHomeWrapper(QWidget* context, QString initialMessage)
{
    Navigator* navigator = navigatorFor(context);
    const RouteSettings settings { QString::fromLatin1(kChatHomeRoute), initialMessage };
    QWidget* screen = navigator ? navigator->buildRoute(settings) : nullptr;
    if (!screen) {
        qWarning().noquote() << "[AppNavigator] no route for the main shell";
        co_return;
    }
    co_await navigator->pushAndRemoveUntil(screen, Navigator::never(), settings);
}
