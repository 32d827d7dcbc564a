#pragma once

#include "app/api/api_base_service.h"

#include <QCoro/QCoroTask>

#include <optional>

// The coin wallet on the backend: the balance, spending coins on a product and the refund when a
// partner left a paid call early. The wallet's day starts at 06:00 local time; the balance query
// and the redeem body name that day. Each request is sent once; a refused one raises
// AppException with the texts below, a network failure the request core's SocketException.
class CreditsService : public ApiBaseService {
public:
    // The reply object (read by CoinsBalance::fromJson). Refused: "Failed to fetch credits
    // balance: " and the status.
    static QCoro::Task<Json> getBalance(QString token);
    // Spends coins on productCode; amount, when given, is the price the app computed. Refused:
    // "Redeem failed: " and the reply's error, else its message, else "unknown_error"; a reply
    // that is not JSON, "Redeem failed: HTTP " and the status.
    static QCoro::Task<Json> redeem(QString productCode, QString token, std::optional<double> amount = std::nullopt);
    // Gives amount coins back for the call sessionId. Refused: as redeem, with "Refund failed: ".
    static QCoro::Task<Json> refundGracePeriod(std::optional<QString> sessionId, QString token, double amount);
    // What to tell the user of a failure of these calls: the error as it prints itself, the
    // service's own ("Exception: " and its message) and the network's alike ("SocketException: No
    // internet connection"); nothing is reworded, so no shown error is reported either.
    static QString failureText(const std::exception_ptr& error);

private:
    // Today's wallet date, "yyyy-MM-dd": before 06:00 it is still the day before.
    static QString resetDate();
    // POSTs body; the reply object of a 200, otherwise AppException with failurePrefix.
    static QCoro::Task<Json> post(QString endpoint, QString token, Json body, QString failurePrefix);
    static Json readReply(const HttpResponse& response, const QString& failurePrefix);
};
