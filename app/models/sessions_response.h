#pragma once

#include "app/models/sessions_data.h"

#include <QList>

// The user's past chat sessions.
struct SessionsResponse {
    // A list that is present but empty stays empty; an absent one stays none.
    std::optional<QList<SessionsData>> sessions;
    std::optional<QString> error;
    std::optional<qint64> count;

    // Raises JsonFormatError for a value of the wrong kind or an entry that is no object.
    static SessionsResponse fromJson(const Json& json);
    // sessions only when set; error and count always. Read back unchanged by fromJson.
    Json toJson() const;

    bool operator==(const SessionsResponse&) const = default;
};
