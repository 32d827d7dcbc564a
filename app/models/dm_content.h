#pragma once

#include "app/models/dm_message.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The kinds of a direct message's content, told by a prefix at its very start (DMMessage's
// prefixes), in the order the conversation tests them. Anything else is plain text, also a text
// that merely looks like a prefix ("__FOO__x").
enum class DMContentKind {
    text,
    partyDisbanded,
    clipRequest,
    clipApproved,
    clipDeclined,
    partyInvite,
    callEvent,
    audio,
    image,
};

// The payloads of the structured kinds. A reader gives none when the content is not its kind or
// what follows the prefix is not a JSON object; otherwise each key that is absent, null or of
// another JSON type takes its default, and numbers read as whole numbers keep their integer part.
// A writer gives the prefix followed by the payload as compact JSON, keys in their wire order.

// "__CALL__": how a call placed from a conversation ended.
struct DMCallEvent {
    QString callType = QStringLiteral("video"); // "video" or "audio"
    QString status = QStringLiteral("unknown"); // written: "missed" or "cancelled"
    qint64 durationSeconds = 0;

    static std::optional<DMCallEvent> read(const QString& content);
    QString content() const;
};

// "__IMAGE__": a picture uploaded to storage.
struct DMImageContent {
    QString imageUrl;
    qint64 width = 0; // 0 when the picture did not decode
    qint64 height = 0;
    qint64 sizeBytes = 0;

    static std::optional<DMImageContent> read(const QString& content);
    QString content() const;
    // The address when the app may load it (MediaUrl::usable).
    std::optional<QUrl> usableImageUrl() const;
};

// "__AUDIO__": a voice note with its transcript and its 30 bar heights.
struct DMAudioContent {
    QString audioUrl;
    qint64 durationSeconds = 0;
    QString transcript;
    // Between 0 and 1; a reader keeps the numbers of the list and skips anything else.
    QList<double> waveform;

    static std::optional<DMAudioContent> read(const QString& content);
    QString content() const;
    std::optional<QUrl> usableAudioUrl() const;
};

// "__PARTY_INVITE__": written by the backend only.
struct DMPartyInvite {
    QString partyId;
    QString intent = QStringLiteral("make_friends");
    QString inviterName = QStringLiteral("Someone");
    qint64 memberCount = 1;
    qint64 maxSize = 4;

    static std::optional<DMPartyInvite> read(const QString& content);
};

// "__CLIP_REQUEST__": asks the call partner to let a clip be shared.
struct DMClipRequest {
    QString clipId;
    QString caption = QStringLiteral("A moment from your conversation");
    QString thumbnailUrl; // empty: no picture
    double durationS = 0; // fractional seconds; stays a real number on the wire
    QString category;
    QString requesterName = QStringLiteral("Someone");

    static std::optional<DMClipRequest> read(const QString& content);
    QString content() const;
    // The length as readers show it: the integer part.
    qint64 wholeSeconds() const;
    std::optional<QUrl> usableThumbnailUrl() const;
};

namespace DMContent {

DMContentKind kindOf(const QString& content);

// "__CLIP_APPROVED__" or "__CLIP_DECLINED__" directly followed by the clip id.
QString clipAnswer(const QString& clipId, bool approved);
// The clip id of an answer (empty when nothing follows the prefix); none for other kinds.
std::optional<QString> clipAnswerId(const QString& content);
// Whether answer answers request: an answer whose clip id equals the request's exactly, is not
// empty, and was sent by someone else than the requester (who cannot approve their own clip).
bool answers(const DMMessage& answer, const DMMessage& request);

// A talk time or a length: "45s" under a minute, else "1m 5s" (seconds not zero-filled).
QString durationText(qint64 seconds);

} // namespace DMContent
