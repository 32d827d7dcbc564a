#include "app/services/api/public_party_service.h"

#include "app/utils/exception_text.h"

#include <QDebug>

QCoro::Task<std::optional<Json>> PublicPartyService::getPartyByShareCode(QString shareCode)
{
    const ShareCodeLookup lookup = co_await lookUpShareCode(shareCode);
    co_return lookup.party;
}

QCoro::Task<ShareCodeLookup> PublicPartyService::lookUpShareCode(QString shareCode)
{
    ShareCodeLookup lookup;
    try {
        const QString endpoint
            = QStringLiteral("party/info/") + QString::fromLatin1(QUrl::toPercentEncoding(shareCode));
        // No token: the common headers go without "Authorization".
        const std::optional<QString> noToken;
        const std::optional<QueryParams> noQuery;
        const HttpResponse response = co_await makeGetRequest(endpoint, noToken, noQuery);
        if (response.statusCode == 200) {
            lookup.party = parseJsonResponse(response.bodyText());
        } else if (response.statusCode == 404) {
            qDebug().noquote() << "[PublicPartyService] No party has this share code";
        } else if (response.statusCode >= 500) {
            lookup.unanswered = true;
        }
    } catch (...) {
        qDebug().noquote() << "[PublicPartyService] Party lookup failed: " + exceptionText(std::current_exception());
        lookup.unanswered = true;
    }
    co_return lookup;
}
