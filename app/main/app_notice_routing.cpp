#include "app/main/app_notice_routing.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/notices/app_notices.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/main/notice_snack_bar.h"
#include "app/widgets/common_functions.h"
#include "packages/design_system/molecules/feedback/app_toast.h"

#include <QDebug>

namespace {

void showNoticeSnackBar(const QString& text, const AppNotices::SnackBar& look)
{
    if (look == AppNotices::SnackBar {}) {
        CommonFunction::showToast(text);
        return;
    }
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(AppNavigator::context());
    if (!messenger) {
        CommonFunction::logUnshownToast(text);
        return;
    }
    if (look.hidesCurrent)
        messenger->hideCurrentSnackBar();
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = text;
    snackBar.durationMs = look.durationMs;
    snackBar.persist = look.dismissAction;
    snackBar.view = [text, look] { return new NoticeSnackBar(text, look); };
    messenger->showSnackBar(snackBar);
}

ToastType toastOf(AppNotices::Kind kind)
{
    switch (kind) {
    case AppNotices::Kind::Success:
        return ToastType::success;
    case AppNotices::Kind::Warning:
        return ToastType::warning;
    case AppNotices::Kind::Error:
        return ToastType::error;
    case AppNotices::Kind::Info:
    case AppNotices::Kind::Plain:
        break;
    }
    return ToastType::info;
}

void showNoticeToast(AppNotices::Kind kind, const QString& text)
{
    QWidget* context = AppNavigator::context();
    if (!context) {
        CommonFunction::logUnshownToast(text);
        return;
    }
    AppToast::show(context, text, toastOf(kind));
}

} // namespace

void routeAppNotices()
{
    static bool routed = false;
    if (routed)
        return;
    routed = true;
    AppNotices& notices = AppNotices::instance();
    QObject::connect(&notices, &AppNotices::notice, &notices,
        [](AppNotices::Kind kind, const QString& text, const AppNotices::SnackBar& look) {
            if (kind == AppNotices::Kind::Plain)
                showNoticeSnackBar(text, look);
            else
                showNoticeToast(kind, text);
        });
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
