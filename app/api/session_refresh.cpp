#include "app/api/session_refresh.h"

#include "app/api/api_base_service.h"
#include "app/api/auth_api.h"
#include "app/config/env_config.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"

#include <QDebug>
#include <QHash>

namespace {

void sessionRefreshLog(const QString& line)
{
    qDebug().noquote() << "[SessionRefresh] " + line;
}

bool isDevelopmentToken(const QString& token)
{
    const QString mock = EnvConfig::developmentMockToken();
    return !mock.isEmpty() && token == mock;
}

// Each token the backend refused, with the one the session took in its place. Clients that read
// the token before (a lobby, a waiting screen) still send the refused one.
QHash<QString, QString>& renewedTokens()
{
    static QHash<QString, QString> renewed;
    return renewed;
}

// In place of refusedToken, the held token when it is the same user's (recorded, so a client that
// kept the refused one sends it next time); none for another account's, or when none is held.
std::optional<QString> heldInPlaceOf(const QString& refusedToken)
{
    const std::optional<QString> held = UserSession::instance().heldToken();
    if (!held || held->isEmpty() || *held == refusedToken || !SessionRefresh::sameSubject(refusedToken, *held))
        return std::nullopt;
    renewedTokens().insert(refusedToken, *held);
    return held;
}

void setBearerToken(HttpHeaders& headers, const QString& token)
{
    for (auto& [name, value] : headers) {
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
            value = "Bearer " + token.toUtf8();
    }
}

} // namespace

QCoro::Task<SessionRefresh::Result> SessionRefresh::refresh()
{
    // Only a sign-in service that gave no answer, or answered that it is throttling or failing,
    // leaves the session for later, as at start-up; any other failure ends it (kept, the expired
    // token would be refused on every request, and the sign-in screen would never come).
    Result result { Outcome::refused, {} };
    try {
        const AuthSession session = co_await UserSession::instance().fetchSession(true);
        if (session.isSignedIn && session.userPoolTokens) {
            result = { Outcome::renewed, session.userPoolTokens->idToken };
        } else if (session.isSignedIn && session.userPoolTokensError
            && AuthApi::keepsSession(*session.userPoolTokensError)) {
            result.outcome = Outcome::unreachable;
        }
    } catch (const AuthException& e) {
        if (AuthApi::keepsSession(e))
            result.outcome = Outcome::unreachable;
    } catch (...) {
        sessionRefreshLog(
            QStringLiteral("The session could not be refreshed: ") + exceptionText(std::current_exception()));
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> SessionRefresh::renew(QString refusedToken)
{
    if (isDevelopmentToken(refusedToken))
        co_return std::nullopt;
    UserSession& session = UserSession::instance();
    const std::optional<QString> held = session.heldToken();
    // Signed out already: nothing is left to renew, and the sign-in screen was asked for.
    if (!held || held->isEmpty())
        co_return std::nullopt;
    // A request of an account signed out since goes no further: never as another's.
    if (*held != refusedToken)
        co_return heldInPlaceOf(refusedToken);
    const Result result = co_await refresh();
    // The session may have changed while the refresh ran (a sign-out, another account's sign-in):
    // then its outcome is not the held session's, which is neither ended nor handed to this
    // request unless it is the same user's. A renewal that a request refused at the same time
    // stored first is this session's own.
    const bool renewed = result.outcome == Outcome::renewed;
    const std::optional<QString> now = session.heldToken();
    const bool sameSession = !(renewed && namesAnotherUser(refusedToken, result.token))
        && (now == refusedToken || (renewed && now == result.token));
    if (!sameSession)
        co_return heldInPlaceOf(refusedToken);
    switch (result.outcome) {
    case Outcome::renewed: {
        sessionRefreshLog(QStringLiteral("The backend refused the token; the session was refreshed"));
        // A named argument: GCC 12 mishandles a converted temporary inside co_await.
        const std::optional<QString> fresh = result.token;
        if (session.heldToken() != fresh)
            co_await session.saveToken(fresh);
        if (!result.token.isEmpty() && result.token != refusedToken)
            renewedTokens().insert(refusedToken, result.token);
        co_return fresh;
    }
    case Outcome::refused:
        sessionRefreshLog(QStringLiteral("The session could not be renewed: it is over"));
        sessionLost();
        break;
    case Outcome::unreachable:
        sessionRefreshLog(QStringLiteral("The session could not be renewed now; it stays"));
        break;
    }
    co_return std::nullopt;
}

bool SessionRefresh::sameSubject(const QString& a, const QString& b)
{
    const std::optional<QString> first = JwtDecoder::subject(a);
    return first && first == JwtDecoder::subject(b);
}

bool SessionRefresh::namesAnotherUser(const QString& a, const QString& b)
{
    const std::optional<QString> first = JwtDecoder::subject(a);
    const std::optional<QString> second = JwtDecoder::subject(b);
    return first && second && first != second;
}

bool SessionRefresh::isOfAnotherAccount(const QString& token, const QString& fresh)
{
    return namesAnotherUser(token, UserSession::instance().heldToken().value_or(QString()))
        || namesAnotherUser(token, fresh);
}

std::optional<QString> SessionRefresh::renewalOf(const QString& token)
{
    const std::optional<QString> held = UserSession::instance().heldToken();
    if (!held || held->isEmpty() || *held == token)
        return std::nullopt;
    const QHash<QString, QString>& renewed = renewedTokens();
    QString current = token;
    // Renewed again and again: each step is a token the backend refused later.
    for (qsizetype steps = 0; steps < renewed.size() && renewed.contains(current); ++steps) {
        current = renewed.value(current);
        if (current == *held)
            return held;
    }
    return std::nullopt;
}

QCoro::Task<HttpResponse> SessionRefresh::send(HttpRequest request)
{
    std::optional<QString> token = bearerToken(request.headers);
    // A token refused and renewed before goes as its renewal at once, rather than be refused again
    // and sent twice.
    if (token) {
        if (const std::optional<QString> renewed = renewalOf(*token)) {
            setBearerToken(request.headers, *renewed);
            token = renewed;
        }
    }
    HttpRequest again = request;
    const HttpResponse response = co_await HttpClient::send(std::move(request));
    if (response.statusCode != 401 || !token)
        co_return response;
    const std::optional<QString> fresh = co_await renew(*token);
    if (!fresh)
        co_return response;
    setBearerToken(again.headers, *fresh);
    const HttpResponse repeated = co_await HttpClient::send(std::move(again));
    if (repeated.statusCode == 401)
        refusedAgain(*fresh);
    co_return repeated;
}

void SessionRefresh::refusedAgain(const QString& renewedToken)
{
    const std::optional<QString> held = UserSession::instance().heldToken();
    // Signed out already, or a newer token came meanwhile: that one is tried next.
    if (!held || *held != renewedToken)
        return;
    sessionRefreshLog(QStringLiteral("The backend refused the renewed token too: the session is over"));
    sessionLost();
}

QCoro::Task<bool> SessionRefresh::isSessionRefused()
{
    try {
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        if (!session.isSignedIn)
            co_return true;
        co_return !session.userPoolTokens && session.userPoolTokensError
            && !AuthApi::keepsSession(*session.userPoolTokensError);
    } catch (const AuthException& e) {
        co_return !AuthApi::keepsSession(e);
    } catch (...) {
    }
    // As a renewal that fails: only an absent, throttling or failing service keeps the session.
    co_return true;
}

void SessionRefresh::sessionLost()
{
    endSession();
}

QCoro::Task<> SessionRefresh::endSession()
{
    static bool ending = false;
    if (ending || AppNotices::instance().isAuthRedirectInProgress())
        co_return;
    ending = true;
    // The token goes at once, so requests refused meanwhile find no session to lose again. The
    // stale session goes before the sign-in screen comes, so that it signs in afresh rather
    // than taking that session up again.
    UserSession::instance().saveToken(std::nullopt);
    renewedTokens().clear();
    co_await AuthApi::logout();
    ending = false;
    ApiBaseService::beginSignInRedirect();
}

std::optional<QString> SessionRefresh::bearerToken(const HttpHeaders& headers)
{
    static const QByteArray scheme = "Bearer ";
    for (const auto& [name, value] : headers) {
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0 && value.startsWith(scheme))
            return QString::fromUtf8(value.mid(scheme.size()));
    }
    return std::nullopt;
}
