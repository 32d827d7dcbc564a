#include "app/api/network_request.h"

namespace {

bool isNamed(const QByteArray& name, const char* expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

} // namespace

void keepCredentialsInOrigin(QNetworkRequest& request)
{
    for (const QByteArray& name : request.rawHeaderList()) {
        if (isNamed(name, "Authorization") || name.toLower().endsWith("api-key")) {
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
            return;
        }
    }
}

QNetworkRequest networkRequestFor(const HttpRequest& request)
{
    QNetworkRequest networkRequest(request.url);
    bool languageGiven = false;
    for (const auto& [name, value] : request.headers) {
        QByteArray sent = value;
        if (request.body && isNamed(name, "Content-Type") && sent.startsWith("application/json")
            && !sent.contains("charset"))
            sent += "; charset=utf-8";
        networkRequest.setRawHeader(name, sent);
        languageGiven = languageGiven || isNamed(name, "Accept-Language");
    }
    if (!languageGiven)
        networkRequest.setRawHeader("Accept-Language", "*");
    keepCredentialsInOrigin(networkRequest);
    return networkRequest;
}
