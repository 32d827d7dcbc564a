#include "app/features/account/ban_gate.h"

#include "app/api/auth_api.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/account/banned_user_screen.h"
#include "app/services/ban_status_service.h"
#include "app/utils/exception_text.h"

#include <QDebug>
#include <QEvent>
#include <QWidget>

BanGate* BanGate::attach(QWidget* shell, std::function<void(bool banned)> onBannedChanged)
{
    return new BanGate(shell, std::move(onBannedChanged));
}

BanGate::BanGate(QWidget* shell, std::function<void(bool banned)> onBannedChanged)
    : QObject(shell)
    , m_shell(shell)
    , m_onBannedChanged(std::move(onBannedChanged))
{
    shell->installEventFilter(this);
}

BannedUserScreen* BanGate::bannedScreen() const
{
    return qobject_cast<BannedUserScreen*>(m_banned.data());
}

bool BanGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_shell) {
        if (event->type() == QEvent::Show && !m_checked) {
            m_checked = true;
            check(false);
        } else if (event->type() == QEvent::Resize && m_banned) {
            m_banned->setGeometry(m_shell->rect());
        }
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> BanGate::check(bool forceRefresh)
{
    QPointer<BanGate> self(this);
    const BanStatus status = co_await BanStatusService::instance().checkBanStatus(forceRefresh);
    if (!self || !m_shell)
        co_return;
    const bool wasBanned = !m_banned.isNull();
    // Later: the notice may be the one whose "Check Again" is running this.
    if (QWidget* old = m_banned) {
        m_banned = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (!status.isBanned) {
        if (wasBanned && m_onBannedChanged)
            m_onBannedChanged(false);
        co_return;
    }
    mixpanelAnalytics().track(QStringLiteral("banned_user_blocked"),
        QVariantMap { { QStringLiteral("ban_type"), status.banType.value_or(QString()) },
            { QStringLiteral("is_permanent"), status.isPermanent() } });
    m_banned = new BannedUserScreen(
        status, [this] { check(true); }, [this] { signOut(); }, m_shell);
    m_banned->setGeometry(m_shell->rect());
    m_banned->show();
    m_banned->raise();
    // The shell's pages go first, so nothing of theirs keeps the focus.
    if (!wasBanned && m_onBannedChanged)
        m_onBannedChanged(true);
    m_banned->setFocus();
}

QCoro::Task<> BanGate::signOut()
{
    QPointer<BanGate> self(this);
    try {
        // The identity session ends first: left open, it would sign the user in again.
        co_await AuthApi::endIdentitySession();
        co_await UserSession::instance().signOut();
        BanStatusService::instance().clearCache();
    } catch (...) {
        qDebug().noquote() << "[ChatHomeWrapper] Error during logout: " + exceptionText(std::current_exception());
        co_return;
    }
    if (!self || !m_shell)
        co_return;
    // The app's notice routing leaves the sign-in screen as the only route.
    AppNotices::instance().reportSessionLost();
}
