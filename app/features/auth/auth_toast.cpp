/*
 * Routes a controller's message to the toast that matches its kind. Four kinds go to AppToast with
 * the context widget; Plain goes through CommonFunction, which gets only the text, so context
 * plays no part there.
 */
#include "app/features/auth/auth_toast.h"

#include "app/widgets/common_functions.h"
#include "packages/design_system/molecules/feedback/app_toast.h"

void AuthToast::show(QWidget* context, AppNotices::Kind kind, const QString& text)
{
    switch (kind) {
    case AppNotices::Kind::Success:
        AppToast::success(context, text);
        break;
    case AppNotices::Kind::Warning:
        AppToast::warning(context, text);
        break;
    case AppNotices::Kind::Error:
        AppToast::error(context, text);
        break;
    case AppNotices::Kind::Info:
        AppToast::info(context, text);
        break;
    case AppNotices::Kind::Plain:
        CommonFunction::showToast(text);
        break;
    }
}
