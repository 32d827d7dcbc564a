/*
 * Sends the stored invite code, together with the new user's id, to the invite service and turns
 * the answer into one of three analytics events: completed, failed or error. The stored preference
 * is the only state: it is read first, and emptied only when the answer carries a successful
 * result.
 */
#include "app/features/auth/invite_referral.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/services/api/invite_code_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

QCoro::Task<> InviteReferral::complete(QString newUserId)
{
    try {
        const QString key = QString::fromLatin1(kPendingInviteCodeKey);
        const QString code = Preferences::instance().getString(key).value_or(QString());
        // Without a stored code the coroutine ends here, with no request and no event.
        if (code.isEmpty())
            co_return;
        const ApiResponse<InviteCompletionResult> answer
            = co_await InviteCodeService::instance().completeInvite(code, newUserId);
        // Both levels must agree: the answer itself succeeded, and the result it carries says so
        // too.
        if (answer.success() && answer.data() && answer.data()->success) {
            // The empty string reads as no code in the check above, so an accepted code is not
            // sent again.
            Preferences::instance().setString(key, QString());
            const InviteCompletionResult& result = *answer.data();
            mixpanelAnalytics().track(QStringLiteral("invite_referral_completed"),
                QVariantMap {
                    { QStringLiteral("invite_code"), code },
                    { QStringLiteral("new_user_id"), newUserId },
                    { QStringLiteral("inviter_credited"), result.inviterCredited },
                    { QStringLiteral("invitee_credited"), result.inviteeCredited },
                    { QStringLiteral("coins_awarded"), result.coinsAwarded },
                });
        } else {
            QVariantMap properties { { QStringLiteral("invite_code"), code } };
            // The key is present even when the service gave no error text; its value is then a
            // null QVariant.
            properties.insert(QStringLiteral("error"), answer.error() ? QVariant(*answer.error()) : QVariant());
            mixpanelAnalytics().track(QStringLiteral("invite_referral_failed"), properties);
        }
    } catch (...) {
        mixpanelAnalytics().track(QStringLiteral("invite_referral_error"),
            QVariantMap { { QStringLiteral("error"), exceptionText(std::current_exception()) } });
    }
}
