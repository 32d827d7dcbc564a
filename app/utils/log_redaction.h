#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// Request and response bodies made fit for a debug line: the values of keys that name a secret
// (tokens, passwords, secrets, credentials, signatures, one-time and verification codes) become
// "<redacted>", and signed URLs lose their query. Personal data (e-mail addresses, phone numbers,
// names, bios, message and chat texts) never reaches the log of a production build: it becomes
// its length; development builds keep a short prefix of it. Ids (of users, parties, channels,
// rooms), share codes, links and request paths that hold them reach it only as short hashes;
// development builds keep them whole.
class LogRedaction {
public:
    static constexpr auto kRedacted = "<redacted>";
    // What stands for arrays and objects nested deeper than kMaxDepth.
    static constexpr auto kTooDeep = "<too deep>";
    static constexpr int kMaxDepth = 64;

    // The characters of personal data a development build keeps.
    static constexpr int kDevelopmentPrefix = 8;

    static bool isSensitiveKey(const QString& key);
    static bool isPersonalKey(const QString& key);
    // Keys whose values are ids: "id", "user_id", "partyId", "channel_arn", "sub".
    static bool isIdentifierKey(const QString& key);
    // Personal text for a log line: "<12 characters>" in production builds; in development builds
    // its first kDevelopmentPrefix characters, with "…" when it was longer.
    static QString personal(const QString& text);
    // An id or code for a log line: whole where keepsPrefixes(); otherwise "#" and 8 hex digits of
    // a hash keyed anew for each run of the program, so the lines about one id still match up
    // while nothing in the log leads back to it.
    static QString identifier(const QString& id);
    // A request path, link or address for a log line: whole where keepsPrefixes(); otherwise every
    // path segment that is not a route word ("party", "with-timestamps", "checkAppVersion", "v1"),
    // the query and the fragment become identifier()s, and the scheme and host stay.
    static QString path(const QString& pathOrLink);
    // Whether personal() keeps prefixes and ids stay whole; development builds do. Tests switch
    // it; none goes back to the build's own choice.
    static bool keepsPrefixes();
    static void setKeepsPrefixes(std::optional<bool> keep);
    // A URL whose query carries a signature, without that query; any other text as it is.
    static QString redactSignedUrl(const QString& text);
    static Json redact(const Json& json);
    // A JSON body redacted and written compactly; other text with its signed URLs cut.
    static QString body(const QString& text);

private:
    static Json redactAt(const Json& json, int depth);
    // An id, or a list of them, as identifier() writes them.
    static Json identifiers(const Json& json);
};
