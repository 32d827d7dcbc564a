#include "app/models/dm_websocket_credentials.h"

#include "app/utils/json_date_time.h"

DMWebSocketCredentials DMWebSocketCredentials::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("DMWebSocketCredentials"));
    DMWebSocketCredentials credentials;
    credentials.endpoint = r.string("endpoint");
    credentials.userArn = r.string("user_arn");
    credentials.accessKeyId = r.optString("access_key_id");
    credentials.secretAccessKey = r.optString("secret_access_key");
    credentials.sessionToken = r.optString("session_token");
    if (const std::optional<QString> expiration = r.optString("expiration"))
        credentials.expiration = JsonDateTime::fromText(*expiration);
    return credentials;
}

Json DMWebSocketCredentials::toJson() const
{
    Json json = Json::object();
    json["endpoint"] = endpoint;
    json["user_arn"] = userArn;
    if (accessKeyId)
        json["access_key_id"] = *accessKeyId;
    if (secretAccessKey)
        json["secret_access_key"] = *secretAccessKey;
    if (sessionToken)
        json["session_token"] = *sessionToken;
    if (expiration)
        json["expiration"] = JsonDateTime::toJson(*expiration);
    return json;
}

bool DMWebSocketCredentials::isExpired() const
{
    return expiration && IsoDateTime::now() > *expiration;
}
