#include "app/features/auth/post_auth_gate.h"

#include "app/api/auth_api.h"
#include "app/api/direct_request.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/connect/party_join_by_code_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/services/api/party_service.h"
#include "app/services/api/phone_verification_service.h"
#include "app/services/api/public_party_service.h"
#include "app/services/api/user_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <QDebug>

#include <memory>

namespace {

void postAuthGateLog(const QString& line)
{
    qDebug().noquote() << "[PostAuthGate] " + line;
}

bool isPresent(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// Leaves screen as the navigator's only route, when the context it came from is still there.
void replaceStack(const QPointer<QWidget>& context, QWidget* screen)
{
    if (!context) {
        delete screen;
        return;
    }
    // The route's result is of no interest: it completes only when the user leaves it.
    appNavigator().pushAndRemoveUntil(context, screen);
}

QString textOr(const Json& object, const char* key)
{
    return DirectRequest::textOf(object, key).value_or(QString());
}

// Backing out of phone verification: a full sign-out, then the sign-in screen alone.
QCoro::Task<> signOutToSignIn(QPointer<QWidget> context)
{
    try {
        co_await AuthApi::logout();
        co_await UserSession::instance().signOut();
    } catch (...) {
        postAuthGateLog("Sign-out failed: " + exceptionText(std::current_exception()));
    }
    replaceStack(context, new UnifiedAuthScreen);
}

} // namespace

QCoro::Task<> PostAuthGate::navigate(QWidget* contextWidget)
{
    QPointer<QWidget> context = contextWidget;
    try {
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!isPresent(userId) || !isPresent(token)) {
            postAuthGateLog(QStringLiteral("No stored credentials: back to sign-in"));
            replaceStack(context, new UnifiedAuthScreen);
            co_return;
        }

        // Any failure of the status check, no answer included, counts as not verified.
        bool verified = false;
        try {
            const PhoneVerificationStatus status
                = co_await PhoneVerificationService::checkPhoneVerificationStatus(*token, *userId);
            verified = status.phoneVerified;
        } catch (...) {
            postAuthGateLog("Phone status check failed: " + exceptionText(std::current_exception()));
        }
        // The session ended on the way (the backend refused it): the sign-in screen is showing.
        if (AppNotices::instance().isAuthRedirectInProgress() || !UserSession::instance().heldToken())
            co_return;

        if (!verified) {
            if (!context)
                co_return;
            auto route = std::make_shared<QPointer<QWidget>>();
            auto* screen = new PhoneVerificationScreen(
                *userId, *token,
                [route] {
                    if (QWidget* phoneContext = *route)
                        navigate(phoneContext);
                },
                [route] { signOutToSignIn(*route); });
            *route = screen;
            replaceStack(context, screen);
            co_return;
        }

        // Nobody waits for it; it reports through analytics only.
        UserService::autoGenerateHandle(*userId, *token);
        co_await navigateToPendingPartyOrHome(context, *token);
    } catch (...) {
        postAuthGateLog("Gate failed: " + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> PostAuthGate::navigateToPendingPartyOrHome(QPointer<QWidget> context, QString token)
{
    Preferences& preferences = Preferences::instance();
    std::optional<QString> partyId = preferences.getAndClearPartyJoinId();
    const std::optional<QString> shareCode = preferences.getAndClearPartyJoinShareCode();
    bool shareCodeKept = false;

    if (!isPresent(partyId) && isPresent(shareCode)) {
        const ShareCodeLookup lookup = co_await PublicPartyService::lookUpShareCode(*shareCode);
        if (lookup.party) {
            partyId = DirectRequest::textOf(*lookup.party, "party_id");
            const QString intent = textOr(*lookup.party, "intent");
            if (isPresent(partyId) && !intent.isEmpty())
                preferences.savePartyJoinIntent(intent);
        } else if (lookup.unanswered) {
            // The code may still be good: keep it, with its intent, for the next run of the gate.
            postAuthGateLog(QStringLiteral("Share code lookup got no answer; the party join stays pending"));
            preferences.savePartyJoinShareCode(*shareCode);
            shareCodeKept = true;
        } else {
            postAuthGateLog(QStringLiteral("No party has the pending share code"));
        }
    }

    if (isPresent(partyId)) {
        QString intent = QString::fromLatin1(kDefaultPartyIntent);
        const std::optional<QString> pendingIntent = preferences.getAndClearPartyJoinIntent();
        if (isPresent(pendingIntent)) {
            intent = *pendingIntent;
        } else {
            const std::optional<Json> status = co_await PartyService::getPartyStatus(*partyId, token);
            if (!status)
                postAuthGateLog(QStringLiteral("Party status unavailable; joining with the default intent"));
            else if (const QString statusIntent = textOr(*status, "intent"); !statusIntent.isEmpty())
                intent = statusIntent;
        }
        // A link never joins by itself: the shell opens with the party's question on top, and
        // only "Join Party" joins.
        auto* shell = new ChatHomeWrapper;
        const QPointer<QWidget> home = shell;
        replaceStack(context, shell);
        if (home)
            appNavigator().push(home, new PartyJoinByCodeScreen(shareCode.value_or(QString()), *partyId, intent));
        co_return;
    }

    if (!shareCodeKept)
        preferences.remove(QStringLiteral("pending_party_join_intent"));
    replaceStack(context, new ChatHomeWrapper);
}
