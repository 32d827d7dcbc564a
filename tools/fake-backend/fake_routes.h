#pragma once

#include "tools/fake-backend/cognito_area.h"

#include <QString>

#include <functional>
#include <optional>

// Small pieces that the areas' routes share when they read a request and answer or refuse it.
namespace FakeRoutes {

using Json = nlohmann::ordered_json;
using UserHandler = std::function<FakeResponse(const RecordedRequest&, const CognitoArea::Identity&)>;

// The signed-in user of the request's bearer ID token; none without a valid one.
std::optional<CognitoArea::Identity> caller(FakeBackend& backend, const RecordedRequest& request);
// The answer to a request without a valid ID token.
FakeResponse unauthorized();
// handler for requests that carry a valid ID token of the backend's user pool; any other
// request is answered unauthorized().
FakeHandler signedIn(FakeBackend& backend, UserHandler handler);
// {"error": message} with status.
FakeResponse error(int status, const QString& message);
// The text under key of a JSON object; empty when absent or not text.
QString text(const Json& object, const char* key);
// What the user is called: the part of the e-mail before "@".
QString displayName(const CognitoArea::Identity& identity);
// Someone other users can meet, message and befriend: a made-up person, or an account that has
// a profile (named after its e-mail address until it gives a name).
struct Person {
    QString userId;
    QString firstName;
    QString lastName;
    std::optional<QString> avatarUrl;
    bool madeUp = false;

    // "First Last", the first name alone, or "User" without either.
    QString name() const;
};
std::optional<Person> person(FakeBackend& backend, const QString& userId);
// The same, or a nameless someone for an id nobody has.
Person someone(FakeBackend& backend, const QString& userId);
// A new random id with a prefix ("room-1b9f...").
QString newId(const char* prefix);
// length random capitals and digits, without the ones that are easily mistaken (0/O, 1/I).
QString randomCode(int length);

} // namespace FakeRoutes
