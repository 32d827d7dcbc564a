#include "app/core/notices/app_notices.h"

AppNotices& AppNotices::instance()
{
    static auto* notices = new AppNotices;
    return *notices;
}

void AppNotices::post(const QString& text, Kind kind)
{
    emit notice(kind, text, SnackBar {});
}

void AppNotices::postSnackBar(const QString& text, const SnackBar& snackBar)
{
    emit notice(Kind::Plain, text, snackBar);
}

void AppNotices::reportSessionLost()
{
    emit sessionLost();
}

bool AppNotices::beginAuthRedirect()
{
    if (m_authRedirectInProgress)
        return false;
    m_authRedirectInProgress = true;
    emit sessionLost();
    return true;
}
