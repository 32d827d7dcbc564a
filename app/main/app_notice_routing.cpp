#include "app/main/app_notice_routing.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/widgets/common_functions.h"

#include <QDebug>

void routeAppNotices()
{
    static bool routed = false;
    if (routed)
        return;
    routed = true;
    AppNotices& notices = AppNotices::instance();
    QObject::connect(&notices, &AppNotices::notice, &notices,
        [](AppNotices::Kind, const QString& text) { CommonFunction::showToast(text); });
    QObject::connect(&notices, &AppNotices::sessionLost, &notices, [] {
        QWidget* root = AppNavigator::context();
        if (!root) {
            qDebug() << "[AppNotices] Session lost before the navigator was built";
            AppNotices::instance().endAuthRedirect();
            return;
        }
        appNavigator().pushAndRemoveUntil(root, new UnifiedAuthScreen);
    });
}
