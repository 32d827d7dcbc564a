#pragma once

#include "app/api/http_client.h"

#include <QNetworkRequest>

// The request as the network access manager takes it: request's headers in their order, a JSON
// body's content type with its charset, and "Accept-Language: *" (no preference) when none is
// named, rather than the system locale Qt would add. Sets no time-out.
QNetworkRequest networkRequestFor(const HttpRequest& request);
