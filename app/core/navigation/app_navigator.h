#pragma once

#include <QString>
#include <QVariant>

#include <optional>

#include <QCoro/QCoroTask>

class Navigator;
class NavigatorKey;
class QWidget;

// The app's one root navigator, reachable without a screen through navigatorKey, and the named
// shortcuts that screens use. Each push goes to the navigator at or above the caller's context
// (the root one in this app) and completes with the pushed route's result. The shortcuts open
// routes by name; the app's route table (app/main) gives each name its screen.
class AppNavigator {
public:
    static constexpr auto kTermsAndPrivacyRoute = "/terms-and-privacy";
    static constexpr auto kSupportAndFeedbackRoute = "/support-and-feedback";
    static constexpr auto kSettingsRoute = "/settings";
    static constexpr auto kProfileEditRoute = "/profile-edit";
    static constexpr auto kLanguagePickerRoute = "/language";
    // Its argument is the current handle; its result the new one.
    static constexpr auto kUsernameChangeRoute = "/username-change";
    // The main shell; its argument is the initial message.
    static constexpr auto kChatHomeRoute = "/home";
    // The side menu, which pages open as their end drawer.
    static constexpr auto kSideMenuRoute = "/side-menu";

    static AppNavigator& instance();

    // Given to the root navigator when the application view builds it.
    static NavigatorKey& navigatorKey();
    // The root navigator's widget and state; none until the application view has been built.
    static QWidget* context();
    static Navigator* state();
    // The side menu a screen shows as its end drawer, from the app's route table through the
    // navigator above context; a bare panel where there is none.
    static QWidget* buildSideMenu(const QWidget* context);

    QCoro::Task<QVariant> push(QWidget* context, QWidget* screen);
    QCoro::Task<QVariant> pushNamed(QWidget* context, QString name, QVariant arguments = {});
    // Pushes screen and removes every route below it.
    QCoro::Task<QVariant> pushAndRemoveUntil(QWidget* context, QWidget* screen);
    // The same route and transition as push.
    QCoro::Task<QVariant> pushWithMagentaTransition(QWidget* context, QWidget* screen);

    QCoro::Task<> toTermsAndPrivacy(QWidget* context);
    QCoro::Task<> toSupportAndFeedback(QWidget* context);
    QCoro::Task<> toSettings(QWidget* context);
    QCoro::Task<> toProfileEdit(QWidget* context);
    QCoro::Task<> toLanguagePicker(QWidget* context);
    // The new handle, or none when the user went back without changing it.
    QCoro::Task<std::optional<QString>> toUsernameChange(QWidget* context, QString currentHandle);
    // Leaves the main shell, opened with initialMessage, as the only route.
    QCoro::Task<> toChatHomeWrapper(QWidget* context, QString initialMessage);

private:
    AppNavigator() = default;
};

// The single AppNavigator.
AppNavigator& appNavigator();
