#include "app/features/auth/post_auth_gate.h"

#include "app/api/auth_api.h"
#include "app/api/direct_request.h"
#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/platform/shared_preferences.h"
#include "app/screens/chat_home_wrapper.h"
#include "app/screens/connect/party_lobby_screen.h"
#include "app/services/api/party_service.h"
#include "app/services/api/phone_verification_service.h"
#include "app/services/api/public_party_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"

#include <QDebug>

#include <memory>
#include <stdexcept>

namespace {

void postAuthGateLog(const QString& line)
{
    qDebug().noquote() << "[PostAuthGate] " + line;
}

void postAuthGateTrack(const QString& event, const std::optional<QVariantMap>& properties = std::nullopt)
{
    MixpanelAnalyticsService::instance().track(event, properties);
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

HttpRequest handleRequest(QByteArray method, const QString& path, const QString& token, const QueryParams& query,
    const std::optional<Json>& body)
{
    const QUrl url = DirectRequest::url(EnvConfig::apiBaseUrl(), path, query);
    return DirectRequest::request(
        std::move(method), url, DirectRequest::jsonHeaders(token), body, PostAuthGate::kHandleRequestTimeoutMs);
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

        // Any failure of the status check counts as not verified.
        bool verified = false;
        try {
            const PhoneVerificationStatus status
                = co_await PhoneVerificationService::checkPhoneVerificationStatus(*token, *userId);
            verified = status.phoneVerified;
        } catch (...) {
            postAuthGateLog("Phone status check failed: " + exceptionText(std::current_exception()));
        }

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

        tryAutoGenerateHandleInBackground(*userId, *token);
        co_await navigateToPendingPartyOrHome(context, *token);
    } catch (...) {
        postAuthGateLog("Gate failed: " + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> PostAuthGate::retryHandleAutoGenIfNeeded()
{
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (isPresent(userId) && isPresent(token))
        tryAutoGenerateHandleInBackground(*userId, *token);
}

void PostAuthGate::tryAutoGenerateHandleInBackground(const QString& userId, const QString& token)
{
    // Nobody waits for it; it reports through analytics only.
    autoGenerateHandle(userId, token);
}

QCoro::Task<> PostAuthGate::autoGenerateHandle(QString userId, QString token)
{
    try {
        SharedPreferences& store = SharedPreferences::instance();
        const QString key = QString::fromLatin1(kHandleAutogenLastAttemptAt);
        if (const std::optional<QString> last = store.getString(key)) {
            const std::optional<IsoDateTime> lastAttempt = IsoDateTime::parse(*last);
            if (!lastAttempt)
                throw std::runtime_error("Invalid date format: " + last->toStdString());
            const qint64 elapsedMs
                = IsoDateTime::now().millisecondsSinceEpoch() - lastAttempt->millisecondsSinceEpoch();
            if (elapsedMs < kHandleAutogenThrottleSeconds * 1000) {
                postAuthGateTrack(QStringLiteral("handle_autogen_skipped_throttled"));
                co_return;
            }
        }
        store.setString(key, IsoDateTime::now().toString());

        const HttpRequest userInfoRequest = handleRequest(
            "GET", QStringLiteral("/getUserInfo"), token, { { QStringLiteral("user_id"), userId } }, {});
        const QString tag = QStringLiteral("PostAuthGate");
        const HttpResponse userInfo = co_await DirectRequest::send(tag, userInfoRequest);
        if (userInfo.statusCode != 200) {
            postAuthGateTrack(QStringLiteral("handle_autogen_failed"),
                QVariantMap {
                    { QStringLiteral("reason"), QStringLiteral("get_user_info_%1").arg(userInfo.statusCode) } });
            co_return;
        }
        const Json user = DirectRequest::object(userInfo);
        if (!textOr(user, "handle").isEmpty()) {
            postAuthGateTrack(QStringLiteral("handle_autogen_skipped_exists"));
            co_return;
        }
        const QString firstName = textOr(user, "first_name");
        const QString lastName = textOr(user, "last_name");
        if (firstName.isEmpty() && lastName.isEmpty()) {
            postAuthGateTrack(QStringLiteral("handle_autogen_skipped_no_name"));
            co_return;
        }

        postAuthGateTrack(QStringLiteral("handle_autogen_started"));
        const Json body = { { "first_name", firstName }, { "last_name", lastName } };
        const HttpRequest generateRequest
            = handleRequest("POST", QStringLiteral("/handle/auto-generate"), token, {}, body);
        const HttpResponse generated = co_await DirectRequest::send(tag, generateRequest);
        if (generated.statusCode != 200) {
            postAuthGateTrack(QStringLiteral("handle_autogen_failed"),
                QVariantMap {
                    { QStringLiteral("reason"), QStringLiteral("auto_generate_%1").arg(generated.statusCode) } });
            co_return;
        }
        const Json answer = DirectRequest::object(generated);
        postAuthGateLog("Handle generated: " + textOr(answer, "handle"));
        postAuthGateTrack(QStringLiteral("handle_autogen_succeeded"));
        store.remove(key);
    } catch (...) {
        postAuthGateTrack(QStringLiteral("handle_autogen_failed"),
            QVariantMap { { QStringLiteral("reason"), exceptionText(std::current_exception()).left(100) } });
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
        replaceStack(context, new PartyLobbyScreen(intent, *partyId));
        co_return;
    }

    if (!shareCodeKept)
        preferences.remove(QStringLiteral("pending_party_join_intent"));
    replaceStack(context, new ChatHomeWrapper);
}
