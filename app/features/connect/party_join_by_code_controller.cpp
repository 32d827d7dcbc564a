/*
 * Carries a party from a share code, or from an id looked up earlier, to a joined membership, with
 * m_phase as the state that listeners read after changed(). Both ways in first fetch the session
 * token into m_token, then store the party's id and intent and stop at confirming. join() goes on
 * with that stored token and id, so one of them must have finished before it. A failure ends in
 * fail(), which sets phase and message together before it signals.
 */
#include "app/features/connect/party_join_by_code_controller.h"

#include "app/core/session/user_session.h"
#include "app/features/connect/party_intent.h"
#include "app/services/api/party_service.h"
#include "app/services/api/public_party_service.h"

#include <QPointer>

PartyJoinByCodeController::PartyJoinByCodeController(QString shareCode, QObject* parent)
    : QObject(parent)
    , m_shareCode(std::move(shareCode))
{
}

QCoro::Task<bool> PartyJoinByCodeController::takeToken()
{
    // A coroutine can outlive the object it was called on, so after a co_await self tells whether
    // members may still be touched.
    QPointer<PartyJoinByCodeController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return false;
    if (!token || token->isEmpty()) {
        fail(QStringLiteral("Please log in first to join a party."));
        co_return false;
    }
    m_token = *token;
    co_return true;
}

QCoro::Task<> PartyJoinByCodeController::start()
{
    QPointer<PartyJoinByCodeController> self(this);
    const bool signedIn = co_await takeToken();
    if (!signedIn || !self)
        co_return;
    // The code goes as it came: no trimming, no change of case.
    const std::optional<Json> party = co_await PublicPartyService::getPartyByShareCode(m_shareCode);
    if (!self)
        co_return;
    const Json id = party ? WireJson::valueOr(*party, "party_id", nullptr) : Json(nullptr);
    // A failed lookup, an answer without party_id, a null one and an empty one all end here.
    if (id.is_null() || WireJson::text(id).isEmpty()) {
        fail(QStringLiteral("Party not found or has expired."));
        co_return;
    }
    m_partyId = WireJson::text(id);
    m_intent = WireJson::textOr(*party, { "intent" }, QString::fromLatin1(PartyIntent::kDefault));
    m_phase = Phase::confirming;
    emit changed();
}

QCoro::Task<> PartyJoinByCodeController::startWithParty(QString partyId, QString intent)
{
    QPointer<PartyJoinByCodeController> self(this);
    const bool signedIn = co_await takeToken();
    if (!signedIn || !self)
        co_return;
    m_partyId = std::move(partyId);
    m_intent = intent.isEmpty() ? QString::fromLatin1(PartyIntent::kDefault) : std::move(intent);
    m_phase = Phase::confirming;
    emit changed();
}

QCoro::Task<> PartyJoinByCodeController::join()
{
    // A second click during a running join finds Phase::joining and returns, so one confirmation
    // sends one request.
    if (m_phase != Phase::confirming)
        co_return;
    m_phase = Phase::joining;
    emit changed();
    QPointer<PartyJoinByCodeController> self(this);
    const std::optional<Json> answer = co_await PartyService::joinParty(m_partyId, m_token);
    if (!self)
        co_return;
    if (!answer) {
        fail(QStringLiteral("Failed to join party. It may be full or already started."));
        co_return;
    }
    // The phase stays joining, so isLoading() remains true while the lobby takes over.
    emit lobbyRequested(m_intent, m_partyId);
}

void PartyJoinByCodeController::showPreview(Phase phase, QString intent, QString errorText)
{
    m_phase = phase;
    m_intent = std::move(intent);
    m_errorText = std::move(errorText);
    emit changed();
}

void PartyJoinByCodeController::fail(const QString& text)
{
    m_phase = Phase::failed;
    m_errorText = text;
    emit changed();
}
