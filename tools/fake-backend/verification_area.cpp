#include "tools/fake-backend/verification_area.h"

#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/wallet_area.h"

#include "packages/core/clock/clock.h"

#include <QRandomGenerator>
#include <QRegularExpression>

FAKE_BACKEND_AREA(VerificationArea);

using namespace FakeRoutes;

namespace {

qint64 verificationAreaNowMs()
{
    return Clock::instance().nowMs();
}

bool isPhoneNumber(const QString& number)
{
    static const QRegularExpression e164(QStringLiteral("^\\+[1-9]\\d{7,14}$"));
    return e164.match(number).hasMatch();
}

} // namespace

void VerificationArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("GET", "/user/{id}/phone-verification-status", [this](const RecordedRequest& r) { return status(r); });
    server.on("POST", "/phone/send-verification-code", [this](const RecordedRequest& r) { return sendCode(r); });
    server.on("POST", "/phone/verify-code", [this](const RecordedRequest& r) { return verifyCode(r); });
    server.on("POST", "/invite/complete", [this](const RecordedRequest& r) { return completeInvite(r); });
    server.on("POST", "/referral/validate", [this](const RecordedRequest& r) { return validateReferral(r); });
    server.on("POST", "/referral/track-download/{id}", [this](const RecordedRequest& r) { return trackDownload(r); });
}

QString VerificationArea::verificationCode(const QString& phoneNumber) const
{
    const auto pending = m_codes.constFind(phoneNumber);
    return pending == m_codes.constEnd() || pending->expiresMs <= verificationAreaNowMs() ? QString() : pending->code;
}

FakeResponse VerificationArea::status(const RecordedRequest& request)
{
    const auto identity = caller(*m_backend, request);
    if (!identity)
        return unauthorized();
    if (request.params.value(QStringLiteral("id")) != identity->userId)
        return error(403, QStringLiteral("You can only read your own verification status"));
    const Json& profile = m_backend->area<AccountArea>().profileOf(identity->userId, identity->email);
    return FakeResponse::json({ { "phone_verified", profile.value("phone_verified", false) },
        { "phone_number", profile.value("phone_number", Json()) } });
}

std::variant<CognitoArea::Identity, FakeResponse> VerificationArea::phoneOwner(
    const RecordedRequest& request, const Json& body)
{
    const auto identity = caller(*m_backend, request);
    if (!identity)
        return unauthorized();
    if (text(body, "user_id") != identity->userId)
        return error(403, QStringLiteral("You can only verify your own phone number"));
    return *identity;
}

FakeResponse VerificationArea::sendCode(const RecordedRequest& request)
{
    const Json body = request.json();
    const auto owner = phoneOwner(request, body);
    if (const FakeResponse* refusal = std::get_if<FakeResponse>(&owner))
        return *refusal;
    const CognitoArea::Identity* identity = &std::get<CognitoArea::Identity>(owner);
    const QString number = text(body, "phone_number").trimmed();
    if (!isPhoneNumber(number))
        return error(400, QStringLiteral("Enter the number in international format, for example +14155550123"));
    AccountArea& accounts = m_backend->area<AccountArea>();
    if (!accounts.userOfVerifiedPhone(number, identity->userId).isEmpty()) {
        return FakeResponse::json(
            { { "error", "Phone number already in use" }, { "error_code", "PHONE_ALREADY_EXISTS" } }, 409);
    }
    Json& profile = accounts.profileOf(identity->userId, identity->email);
    if (number.startsWith(QLatin1String(kTestNumberPrefix))) {
        profile["phone_number"] = number;
        profile["phone_verified"] = true;
        return FakeResponse::json(
            { { "success", true }, { "message", "Test number verified" }, { "auto_verified", true } });
    }

    QList<qint64>& sends = m_sends[identity->userId];
    sends.removeIf([](qint64 sentMs) { return sentMs <= verificationAreaNowMs() - kSendWindowMs; });
    if (sends.size() >= kMaxSends)
        return error(429, QStringLiteral("Too many attempts"));
    sends << verificationAreaNowMs();
    const QString code
        = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
    m_codes[number] = PendingCode { identity->userId, code, verificationAreaNowMs() + kCodeLifetimeMs };
    qInfo().noquote() << "[phone] verification code for" << number << "is" << code;
    return FakeResponse::json({ { "success", true }, { "message", "Verification code sent" } });
}

FakeResponse VerificationArea::verifyCode(const RecordedRequest& request)
{
    const Json body = request.json();
    const auto owner = phoneOwner(request, body);
    if (const FakeResponse* refusal = std::get_if<FakeResponse>(&owner))
        return *refusal;
    const CognitoArea::Identity* identity = &std::get<CognitoArea::Identity>(owner);
    const QString number = text(body, "phone_number").trimmed();
    const auto pending = m_codes.constFind(number);
    if (pending == m_codes.constEnd() || pending->userId != identity->userId)
        return error(400, QStringLiteral("Request a verification code first"));
    if (pending->expiresMs <= verificationAreaNowMs()) {
        m_codes.remove(number);
        return error(410, QStringLiteral("Verification code expired"));
    }
    if (text(body, "code").trimmed() != pending->code)
        return error(400, QStringLiteral("Invalid verification code"));
    m_codes.remove(number);
    Json& profile = m_backend->area<AccountArea>().profileOf(identity->userId, identity->email);
    profile["phone_number"] = number;
    profile["phone_verified"] = true;
    return FakeResponse::json({ { "success", true }, { "message", "Phone number verified" } });
}

FakeResponse VerificationArea::completeInvite(const RecordedRequest& request)
{
    const Json body = request.json();
    const QString invitee = text(body, "new_user_id");
    AccountArea& accounts = m_backend->area<AccountArea>();
    if (invitee.isEmpty() || !accounts.findProfile(invitee))
        return error(404, QStringLiteral("User not found"));
    const QString inviter = accounts.userOfJoinCode(text(body, "code"));
    if (inviter.isEmpty())
        return error(404, QStringLiteral("Invalid invite code"));
    if (inviter == invitee)
        return error(400, QStringLiteral("You cannot use your own invite code"));
    if (m_invitedBy.contains(invitee))
        return error(409, QStringLiteral("Invite already completed"));
    m_invitedBy.insert(invitee, inviter);
    WalletArea& wallets = m_backend->area<WalletArea>();
    wallets.credit(inviter, kInviteCoins);
    wallets.credit(invitee, kInviteCoins);
    return FakeResponse::json({ { "success", true }, { "message", "Invite completed" }, { "inviter_credited", true },
        { "invitee_credited", true }, { "coins_awarded", int(kInviteCoins) } });
}

FakeResponse VerificationArea::validateReferral(const RecordedRequest& request)
{
    const auto identity = caller(*m_backend, request);
    if (!identity)
        return unauthorized();
    const Json body = request.json();
    const QString referrer = m_backend->area<AccountArea>().userOfJoinCode(text(body, "referral_code"));
    if (referrer.isEmpty() || referrer == text(body, "new_user_id"))
        return FakeResponse::json({ { "valid", false }, { "reason", "Unknown referral code" } });
    return FakeResponse::json({ { "valid", true }, { "referrer_id", referrer } });
}

FakeResponse VerificationArea::trackDownload(const RecordedRequest& request)
{
    const auto identity = caller(*m_backend, request);
    if (!identity)
        return unauthorized();
    const QString id = request.params.value(QStringLiteral("id"));
    if (id != identity->userId)
        return error(403, QStringLiteral("You can only record your own download"));
    m_downloads.insert(id);
    return FakeResponse::json({ { "success", true } });
}
