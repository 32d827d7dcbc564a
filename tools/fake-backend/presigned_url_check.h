#pragma once

#include "tests/support/http_exchange.h"

#include <QDateTime>
#include <QString>

#include <functional>

// Checks the pre-signed address of a WebSocket handshake the way the messaging service does
// (AWS Signature Version 4, query form, only the host signed, the hash of an empty payload). It
// recomputes the signature with its own code, apart from the app's signer, so a test that passes
// shows that the two agree with the standard rather than with each other's mistakes.
class PresignedUrlCheck {
public:
    // What the backend handed out with an access key id.
    struct Issued {
        QString secretAccessKey;
        QString sessionToken;
        QString userArn;
    };
    using Lookup = std::function<const Issued*(const QString& accessKeyId)>;

    PresignedUrlCheck(QString region, QString service, QString path);

    // Empty when request's address is signed right, unexpired at now and names the user its keys
    // were issued to; otherwise why it is refused.
    QString refusal(const RecordedRequest& request, const Lookup& lookup, const QDateTime& now) const;

private:
    QString m_region;
    QString m_service;
    QString m_path;
};
