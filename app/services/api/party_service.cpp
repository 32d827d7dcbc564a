#include "app/services/api/party_service.h"

#include "app/api/direct_request.h"
#include "app/config/env_config.h"
#include "app/core/notices/app_notices.h"

namespace {

const QString kPartyServiceTag = QStringLiteral("PartyService");

// "/party/<id><action>", the id percent-encoded.
QUrl partyEndpoint(const QString& partyId, const char* action)
{
    return DirectRequest::url(
        EnvConfig::apiBaseUrl(), QStringLiteral("/party/") + DirectRequest::segment(partyId) + QLatin1String(action));
}

// A 200 answer as true, after the success text when there is one.
QCoro::Task<bool> succeeded(HttpRequest request, FailureToasts toasts, QString successText = {})
{
    const std::function<bool(const HttpResponse&)> read = [successText](const HttpResponse&) {
        if (!successText.isEmpty())
            AppNotices::instance().post(successText);
        return true;
    };
    const std::optional<bool> done
        = co_await DirectRequest::sendTellingUser<bool>(kPartyServiceTag, std::move(request), std::move(toasts), read);
    co_return done.value_or(false);
}

} // namespace

QCoro::Task<std::optional<Json>> PartyService::createParty(QString intent, QString token)
{
    const Json body = Json::object({ { "intent", intent } });
    const FailureToasts toasts { QStringLiteral("Failed to create party"), false,
        QStringLiteral("Error creating party") };
    return DirectRequest::sendTellingUser<Json>(kPartyServiceTag,
        DirectRequest::jsonRequest(
            "POST", DirectRequest::url(EnvConfig::apiBaseUrl(), QStringLiteral("/party/create")), token, body),
        toasts, &DirectRequest::object, true);
}

QCoro::Task<std::optional<Json>> PartyService::getPartyStatus(QString partyId, QString token)
{
    return DirectRequest::objectOnSuccess(
        kPartyServiceTag, DirectRequest::jsonRequest("GET", partyEndpoint(partyId, "/status"), token));
}

QCoro::Task<std::optional<Json>> PartyService::joinParty(QString partyId, QString token)
{
    const FailureToasts toasts { QStringLiteral("Failed to join party"), true, QStringLiteral("Error joining party") };
    return DirectRequest::sendTellingUser<Json>(kPartyServiceTag,
        DirectRequest::jsonRequest("POST", partyEndpoint(partyId, "/join"), token), toasts, &DirectRequest::object);
}

QCoro::Task<std::optional<Json>> PartyService::startPartyMatchmaking(QString partyId, QString token)
{
    const FailureToasts toasts { QStringLiteral("Failed to start matchmaking"), false,
        QStringLiteral("Error starting matchmaking") };
    return DirectRequest::sendTellingUser<Json>(kPartyServiceTag,
        DirectRequest::jsonRequest("POST", partyEndpoint(partyId, "/matchmaking"), token, Json::object()), toasts,
        &DirectRequest::object);
}

QCoro::Task<bool> PartyService::inviteToParty(QString friendUserId, QString partyId, QString token)
{
    const Json body = Json::object({ { "friend_user_id", friendUserId } });
    const FailureToasts toasts { QStringLiteral("Failed to send invite"), false,
        QStringLiteral("Error sending invite") };
    return succeeded(DirectRequest::jsonRequest("POST", partyEndpoint(partyId, "/invite"), token, body), toasts,
        QStringLiteral("Invite sent!"));
}

QCoro::Task<bool> PartyService::muteMember(QString memberUserId, bool mute, QString partyId, QString token)
{
    const Json body = Json::object({ { "member_user_id", memberUserId }, { "mute", mute } });
    return succeeded(DirectRequest::jsonRequest("POST", partyEndpoint(partyId, "/mute-member"), token, body), {});
}

QCoro::Task<bool> PartyService::leaveParty(QString partyId, QString token)
{
    return succeeded(DirectRequest::jsonRequest("POST", partyEndpoint(partyId, "/leave"), token), {});
}
