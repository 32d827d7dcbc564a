#pragma once

#include "app/api/http_client.h"

#include <QString>

#include <functional>

// Gives the current bearer token, possibly empty; read anew for every request.
using TokenSource = std::function<QString()>;

// "Content-Type" and "Authorization" of the chat module's requests.
inline HttpHeaders chatRequestHeaders(const QString& token)
{
    return { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token.toUtf8() } };
}
