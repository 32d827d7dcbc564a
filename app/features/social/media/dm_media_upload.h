#pragma once

#include "app/api/api_response.h"
#include "app/utils/wire_json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// Putting a voice note or a picture into storage through a pre-signed address.
namespace DmMediaUpload {

inline constexpr qint64 kTimeoutMs = 60'000;

struct Target {
    QUrl uploadUrl;
    QString publicUrl;
};

// The upload and public addresses of an upload-address answer; none when it failed or either
// address is missing or not one the app may use (https, or loopback in development).
std::optional<Target> target(const ApiResponse<Json>& answer);
// PUTs bytes with their Content-Type as the only header of ours; the answer's status.
QCoro::Task<int> put(QUrl uploadUrl, QString contentType, QByteArray bytes);

} // namespace DmMediaUpload
