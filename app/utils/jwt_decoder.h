#pragma once

#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads the claims of a compact JSON Web Token without checking its signature (the backend does).
class JwtDecoder {
public:
    // The token's dot-separated parts when there are exactly three, else an empty list.
    static QStringList parts(const QString& token);
    // Decodes one base64url part (the missing "=" padding is added) as UTF-8 JSON text holding an
    // object. Raises JsonFormatError when any of these steps fails.
    static Json decodeSegment(const QString& segment);
    // The payload of a three-part token; JsonFormatError otherwise.
    static Json payload(const QString& token);
    // The user the token names (its "sub" claim); none when it names none or cannot be read.
    static std::optional<QString> subject(const QString& token);
    // True when the clock's now is after the token's "exp" (whole seconds since the epoch). A token
    // that cannot be decoded, has no integer "exp" or one outside the range of dates counts as
    // expired.
    static bool isExpired(const QString& token);
};
