#pragma once

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

class QNetworkAccessManager;
class QNetworkRequest;

// The user pool's two HTTP interfaces: its JSON API (POST, x-amz-json-1.1, one operation per
// X-Amz-Target) and the token endpoint of the hosted sign-in pages. Failures raise AuthException:
// the pool's exception name without its prefix and its message, or NetworkException (status 0
// when no whole answer came: none at all, a reply cut or failed on its way, or none in time).
class CognitoUserPoolApi : public QObject {
    Q_OBJECT
public:
    explicit CognitoUserPoolApi(QObject* parent = nullptr);

    // On the app's clock, from sending to the end of the answer.
    static constexpr int kTimeoutMs = 30'000;

    // operation: "InitiateAuth", "SignUp", ...
    QCoro::Task<nlohmann::ordered_json> call(QUrl endpoint, QString operation, nlohmann::ordered_json body);
    // POST of an url-encoded form to the hosted pages' token endpoint.
    QCoro::Task<nlohmann::ordered_json> requestTokens(QUrl tokenEndpoint, QByteArray form);

private:
    QCoro::Task<nlohmann::ordered_json> send(QNetworkRequest request, QByteArray body, bool hostedUi);

    QNetworkAccessManager* m_network;
};
