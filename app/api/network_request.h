#pragma once

#include "app/api/http_client.h"

#include <QNetworkRequest>

// The request as the network access manager takes it: request's headers in their order, a JSON
// body's content type with its charset, and "Accept-Language: *" (no preference) when none is
// named, rather than the system locale Qt would add. A request that carries credentials follows a
// redirect only within its own origin (scheme, host and port), so they reach no other server; a
// redirect elsewhere fails with QNetworkReply::InsecureRedirectError. Sets no time-out.
QNetworkRequest networkRequestFor(const HttpRequest& request);

// Keeps the credentials of request (an Authorization or API key header) from following a redirect
// to another origin.
void keepCredentialsInOrigin(QNetworkRequest& request);
