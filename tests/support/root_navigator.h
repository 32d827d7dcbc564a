#pragma once

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/main/app_notice_routing.h"
#include "app/main/app_routes.h"

#include <QLabel>

// The app's root navigator holding one "home" screen, for code that navigates from a screen or
// from the app's notices (routed as the app routes them).
struct RootNavigator {
    Navigator navigator;
    QLabel* home = new QLabel(QStringLiteral("home"));

    RootNavigator()
    {
        navigator.setNavigatorKey(AppNavigator::navigatorKey());
        AppRoutes::install(navigator);
        navigator.resize(400, 700);
        home->setObjectName(QStringLiteral("home"));
        navigator.push(home);
        routeAppNotices();
    }
    QString top() const { return navigator.currentScreen()->objectName(); }
};
