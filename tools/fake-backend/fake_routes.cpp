#include "tools/fake-backend/fake_routes.h"

#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/matchmaking_area.h"
#include "tools/fake-backend/people_photo_area.h"

#include "app/utils/wire_json.h"

#include <QRandomGenerator>
#include <QUuid>

namespace FakeRoutes {

std::optional<CognitoArea::Identity> caller(FakeBackend& backend, const RecordedRequest& request)
{
    return backend.area<CognitoArea>().identityOf(request);
}

FakeResponse unauthorized()
{
    return FakeResponse::json({ { "message", "Invalid token" } }, 401);
}

FakeHandler signedIn(FakeBackend& backend, UserHandler handler)
{
    return [&backend, handler = std::move(handler)](const RecordedRequest& request) {
        const std::optional<CognitoArea::Identity> identity = caller(backend, request);
        if (!identity)
            return unauthorized();
        return handler(request, *identity);
    };
}

FakeResponse error(int status, const QString& message)
{
    return FakeResponse::json({ { "error", message.toStdString() } }, status);
}

QString text(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString displayName(const CognitoArea::Identity& identity)
{
    return identity.email.section(QLatin1Char('@'), 0, 0);
}

QString Person::name() const
{
    const QString full = (firstName + QLatin1Char(' ') + lastName).trimmed();
    return full.isEmpty() ? QStringLiteral("User") : full;
}

std::optional<Person> person(FakeBackend& backend, const QString& userId)
{
    if (const MatchmakingArea::Partner* partner = MatchmakingArea::partner(userId))
        return Person { userId, QString::fromUtf8(partner->name), QString(), PeoplePhotoArea::photoUrl(backend, userId),
            true };
    const Json* profile = backend.area<AccountArea>().findProfile(userId);
    if (!profile)
        return std::nullopt;
    const auto avatar = profile->find("avatar_url");
    Person found { userId, text(*profile, "first_name"), text(*profile, "last_name"),
        avatar != profile->end() && avatar->is_string() ? std::optional(avatar->get<QString>()) : std::nullopt };
    // Someone who gave no name yet goes by their e-mail address's name part.
    if (found.firstName.isEmpty() && found.lastName.isEmpty())
        found.firstName = text(*profile, "email").section(QLatin1Char('@'), 0, 0);
    return found;
}

Person someone(FakeBackend& backend, const QString& userId)
{
    if (std::optional<Person> found = person(backend, userId))
        return *found;
    Person unknown;
    unknown.userId = userId;
    return unknown;
}

QString newId(const char* prefix)
{
    return QLatin1String(prefix) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
}

QString randomCode(int length)
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString code;
    for (int i = 0; i < length; ++i)
        code += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return code;
}

} // namespace FakeRoutes
