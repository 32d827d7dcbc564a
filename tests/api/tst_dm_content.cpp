/*
 * Checks how direct-message text carries structured content: a prefix at the start picks the kind,
 * and what follows is a JSON object or a bare clip id. Rows in the data methods feed literal or
 * freshly written contents to the test methods, which classify them, read them and compare the
 * result as one flat string. That string comes from readBack, shared by the reader and writer
 * tests, so parsing is judged in one format. The remaining tests cover duration text, matching an
 * answer to a clip request, and which media addresses are usable. The only expectation that
 * depends on the build is the one for loopback addresses.
 */
#include "app/config/env_config.h"
#include "app/models/dm_content.h"
#include "app/utils/media_url.h"

#include <QTest>

namespace {

// Turns a kind into text so that a failed comparison prints words instead of a number. The strings
// must match the "kind" column of kinds_data. There is no default label, which lets a compiler
// warn when an enumerator has no case; such a kind would come out as an empty string and match no
// row.
QString dmContentKindName(DMContentKind kind)
{
    switch (kind) {
    case DMContentKind::text:
        return QStringLiteral("text");
    case DMContentKind::partyDisbanded:
        return QStringLiteral("party disbanded");
    case DMContentKind::clipRequest:
        return QStringLiteral("clip request");
    case DMContentKind::clipApproved:
        return QStringLiteral("clip approved");
    case DMContentKind::clipDeclined:
        return QStringLiteral("clip declined");
    case DMContentKind::partyInvite:
        return QStringLiteral("party invite");
    case DMContentKind::callEvent:
        return QStringLiteral("call");
    case DMContentKind::audio:
        return QStringLiteral("audio");
    case DMContentKind::image:
        return QStringLiteral("image");
    }
    return {};
}

QString dmContentList(const QList<double>& numbers)
{
    QStringList texts;
    for (const double number : numbers)
        texts << QString::number(number);
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// What the reader of the content's own kind makes of it, field by field ("<none>" when it gives
// nothing).
QString readBack(const QString& content)
{
    const QString none = QStringLiteral("<none>");
    // The kind found from the prefix selects the reader, so a wrong classification also shows up
    // as a wrong read. Fields are joined with | and an empty field leaves nothing between two
    // bars.
    switch (DMContent::kindOf(content)) {
    case DMContentKind::callEvent:
        // Each further arg call fills the lowest marker still open, so the calls have to stay in
        // field order.
        if (const auto event = DMCallEvent::read(content))
            return QStringLiteral("%1|%2|%3").arg(event->callType, event->status).arg(event->durationSeconds);
        return none;
    case DMContentKind::image:
        if (const auto image = DMImageContent::read(content))
            return QStringLiteral("%1|%2|%3|%4")
                .arg(image->imageUrl)
                .arg(image->width)
                .arg(image->height)
                .arg(image->sizeBytes);
        return none;
    case DMContentKind::audio:
        if (const auto audio = DMAudioContent::read(content))
            return QStringLiteral("%1|%2|%3|%4")
                .arg(audio->audioUrl)
                .arg(audio->durationSeconds)
                .arg(audio->transcript, dmContentList(audio->waveform));
        return none;
    case DMContentKind::partyInvite:
        if (const auto invite = DMPartyInvite::read(content))
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(invite->partyId, invite->intent, invite->inviterName)
                .arg(invite->memberCount)
                .arg(invite->maxSize);
        return none;
    case DMContentKind::clipRequest:
        // Prints the duration twice, first as the stored real number and then through
        // wholeSeconds(), so one row checks both: 12.7 gives "12.7|12".
        if (const auto request = DMClipRequest::read(content))
            return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                .arg(request->clipId, request->caption, request->thumbnailUrl)
                .arg(request->durationS)
                .arg(request->wholeSeconds())
                .arg(request->category, request->requesterName);
        return none;
    default:
        return none;
    }
}

// Sets just the sender and the content and leaves the other fields at their defaults; the clip
// answer test varies nothing else.
DMMessage dmContentFrom(const QString& senderId, const QString& content)
{
    DMMessage message;
    message.senderId = senderId;
    message.content = content;
    return message;
}

// The writers' rows: what was written, the exact text expected, and what reading it back gives.
void addWrittenContents()
{
    // The contents are produced here, while the rows are being built, and stored as finished
    // strings. Designated initializers must name the fields in their declaration order, or the
    // code does not compile.
    QTest::newRow("call") << DMCallEvent { .callType = "audio", .status = "missed", .durationSeconds = 0 }.content()
                          << R"(__CALL__{"call_type":"audio","status":"missed","duration_seconds":0})"
                          << "audio|missed|0";
    QTest::newRow("image") << DMImageContent { .imageUrl = "https://cdn.example/a.png",
        .width = 640,
        .height = 480,
        .sizeBytes = 20480 }
                                  .content()
                           << QString(R"(__IMAGE__{"image_url":"%1","width":640,"height":480,"size_bytes":20480})")
                                  .arg("https://cdn.example/a.png")
                           << "https://cdn.example/a.png|640|480|20480";
    // Covers escaping and non-ASCII text together. In the raw literal the backslashes before the
    // quotes are part of the expected JSON, while ë is expected as itself, not as an escape; in
    // the last, ordinary literal the same \" is just a quote. The final sample is 1.0 on the wire
    // but 1 in the read column, because of dmContentList.
    QTest::newRow("voice note") << DMAudioContent { .audioUrl = "https://cdn.example/a.m4a",
        .durationSeconds = 7,
        .transcript = QString::fromUtf8("Say \"hi\" to Zoë"),
        .waveform
        = { 0.05, 0.15, 1.0 } }.content()
                                << QString::fromUtf8(R"(__AUDIO__{"audio_url":"%1",)"
                                                     R"("duration_seconds":7,"transcript":"Say \"hi\" to Zoë",)"
                                                     R"("waveform":[0.05,0.15,1.0]})")
                                       .arg("https://cdn.example/a.m4a")
                                << QString::fromUtf8("https://cdn.example/a.m4a|7|Say \"hi\" to Zoë|[0.05,0.15,1]");
    // A whole number of seconds must still be written as 12.0, though it reads back as 12 in both
    // duration fields. The empty thumbnail address is written as an empty string, not left out.
    QTest::newRow("clip request whole seconds")
        << DMClipRequest { .clipId = "c-1",
               .caption = "A laugh",
               .thumbnailUrl = "",
               .durationS = 12.0,
               .category = "funny",
               .requesterName = "Ada" }
               .content()
        << R"(__CLIP_REQUEST__{"clip_id":"c-1","caption":"A laugh","thumbnail_url":"","duration_s":12.0,"category":"funny","requester_name":"Ada"})"
        << "c-1|A laugh||12|12|funny|Ada";
    // The fields not assigned here keep the struct's defaults, which the writer sends explicitly:
    // the stock caption, an empty category and "Someone". The 7.25 survives the round trip, and
    // wholeSeconds() gives 7.
    DMClipRequest fraction;
    fraction.clipId = QStringLiteral("c-2");
    fraction.durationS = 7.25;
    QTest::newRow("clip request fraction")
        << fraction.content()
        << R"(__CLIP_REQUEST__{"clip_id":"c-2","caption":"A moment from your conversation","thumbnail_url":"","duration_s":7.25,"category":"","requester_name":"Someone"})"
        << "c-2|A moment from your conversation||7.25|7||Someone";
    // The flag picks the approved or declined prefix, and the id follows as bare text without
    // JSON. "Clip 7" shows that capitals and spaces in an id are kept as they are.
    QTest::newRow("approved") << DMContent::clipAnswer("c-1", true) << "__CLIP_APPROVED__c-1"
                              << "<none>";
    QTest::newRow("declined") << DMContent::clipAnswer("Clip 7", false) << "__CLIP_DECLINED__Clip 7"
                              << "<none>";
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, so the pairs must be
// renamed together. Column names and types must likewise agree with the QFETCH lines that read
// them.
class TestDmContent : public QObject {
    Q_OBJECT

private slots:
    // The prefix counts at position 0 only and exactly as written; what merely looks like one is
    // plain text.
    void kinds_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain") << "Hello there"
                               << "text";
        QTest::newRow("empty") << ""
                               << "text";
        QTest::newRow("disbanded") << "__PARTY_DISBANDED__"
                                   << "party disbanded";
        QTest::newRow("clip request") << R"(__CLIP_REQUEST__{"clip_id":"c"})"
                                      << "clip request";
        QTest::newRow("approved") << "__CLIP_APPROVED__c-1"
                                  << "clip approved";
        QTest::newRow("declined") << "__CLIP_DECLINED__c-1"
                                  << "clip declined";
        QTest::newRow("invite") << R"(__PARTY_INVITE__{"party_id":"p"})"
                                << "party invite";
        QTest::newRow("call") << "__CALL__{}"
                              << "call";
        // Classification looks at the prefix alone: a payload that cannot be parsed, or the
        // missing one in the next row, still has its kind. Rejecting the payload is left to the
        // readers.
        QTest::newRow("audio") << "__AUDIO__not json"
                               << "audio";
        QTest::newRow("image") << "__IMAGE__"
                               << "image";
        QTest::newRow("prefix later") << "see __CALL__{}"
                                      << "text";
        QTest::newRow("space first") << " __IMAGE__{}"
                                     << "text";
        QTest::newRow("lower case") << "__call__{}"
                                    << "text";
        QTest::newRow("unknown prefix") << "__FOO__x"
                                        << "text";
        // One closing underscore is missing, so the prefix does not match and the content stays
        // plain text.
        QTest::newRow("prefix cut short") << "__CALL_{}"
                                          << "text";
    }
    void kinds()
    {
        QFETCH(QString, content);
        QFETCH(QString, kind);
        QCOMPARE(dmContentKindName(DMContent::kindOf(content)), kind);
    }

    // Each key falls back on its own; numbers keep their integer part; a value of another JSON type
    // is absent; a payload that is not a JSON object gives nothing.
    void readers_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("read");
        QTest::newRow("call") << R"(__CALL__{"call_type":"audio","status":"missed","duration_seconds":0})"
                              << "audio|missed|0";
        // An empty object is a valid payload and yields the defaults, unlike the next two rows,
        // where the payload is not JSON or is a JSON list.
        QTest::newRow("call empty") << "__CALL__{}"
                                    << "video|unknown|0";
        QTest::newRow("call not json") << "__CALL__missed"
                                       << "<none>";
        QTest::newRow("call list") << R"(__CALL__["audio"])"
                                   << "<none>";
        // The fraction is cut off, not rounded: 65.9 becomes 65.
        QTest::newRow("call fraction") << R"(__CALL__{"status":"completed","duration_seconds":65.9})"
                                       << "video|completed|65";
        QTest::newRow("call wrong types") << R"(__CALL__{"call_type":5,"status":null,"duration_seconds":"65"})"
                                          << "video|unknown|0";
        QTest::newRow("call true duration") << R"(__CALL__{"duration_seconds":true})"
                                            << "video|unknown|0";
        // 1e300 is a valid JSON number but fits no integer field, so the fallback of 0 applies
        // instead of a clamped or wrapped value.
        QTest::newRow("call duration out of range") << R"(__CALL__{"duration_seconds":1e300})"
                                                    << "video|unknown|0";
        QTest::newRow("invite id only") << R"(__PARTY_INVITE__{"party_id":"p-1"})"
                                        << "p-1|make_friends|Someone|1|4";
        // A party id of the wrong type becomes empty, yet the invite is still read. The count "3"
        // is a string and falls back to 1, while 2.7 is a number and is cut to 2.
        QTest::newRow("invite wrong types")
            << R"(__PARTY_INVITE__{"party_id":7,"intent":["x"],"member_count":"3","max_size":2.7})"
            << "|make_friends|Someone|1|2";
        QTest::newRow("invite full")
            << R"(__PARTY_INVITE__{"party_id":"p","intent":"bible_study","inviter_name":"Ada","member_count":2,"max_size":6})"
            << "p|bible_study|Ada|2|6";
        QTest::newRow("image") << QString(
            R"(__IMAGE__{"image_url":"%1","width":640.9,"height":"480","size_bytes":2048})")
                                      .arg("https://c/a.png")
                               << "https://c/a.png|640|0|2048";
        QTest::newRow("image empty") << "__IMAGE__{}"
                                     << "|0|0|0";
        // Waveform entries that are not numbers are dropped, not replaced by 0, so five entries
        // become three and the rest keep their order.
        QTest::newRow("audio") << QString(
            R"(__AUDIO__{"audio_url":"%1","duration_seconds":7,"transcript":"Hi","waveform":[0.5,"x",1,null,0.15]})")
                                      .arg("https://c/a.m4a")
                               << "https://c/a.m4a|7|Hi|[0.5,1,0.15]";
        QTest::newRow("audio waveform not a list") << R"(__AUDIO__{"transcript":3,"waveform":{"a":1}})"
                                                   << "|0||[]";
        QTest::newRow("clip request id only") << R"(__CLIP_REQUEST__{"clip_id":"c-1"})"
                                              << "c-1|A moment from your conversation||0|0||Someone";
        // A caption that is present but empty stays empty; the stock caption only stands in for an
        // absent key or a wrong type, as the rows around this one show.
        QTest::newRow("clip request fraction")
            << R"(__CLIP_REQUEST__{"clip_id":"c-1","caption":"","duration_s":12.7,"category":"funny","requester_name":"Ada"})"
            << "c-1|||12.7|12|funny|Ada";
        QTest::newRow("clip request wrong types")
            << R"(__CLIP_REQUEST__{"clip_id":1,"duration_s":"12","thumbnail_url":false})"
            << "|A moment from your conversation||0|0||Someone";
    }
    void readers()
    {
        QFETCH(QString, content);
        QFETCH(QString, read);
        QCOMPARE(readBack(content), read);
    }

    // What the writers send is the prefix and compact JSON, keys in their wire order, byte for
    // byte; a length in seconds stays a real number; readers take back what was written.
    void writers_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("read");
        // The columns have to exist before the rows are added, so this call must come last.
        addWrittenContents();
    }
    void writers()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QFETCH(QString, read);
        // A failed QCOMPARE leaves the function, so the read-back is checked only once the written
        // text matches exactly.
        QCOMPARE(content, expected);
        QCOMPARE(readBack(content), read);
    }

    void durationText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // The cast matters: a streamed value must have exactly the column's type, and a plain 0
        // would be an int.
        QTest::newRow("none") << qint64(0) << "0s";
        QTest::newRow("under a minute") << qint64(45) << "45s";
        QTest::newRow("last second") << qint64(59) << "59s";
        // From 60 on, the text is whole minutes and the remainder, and a zero remainder is still
        // shown: 60 gives "1m 0s", 125 gives "2m 5s". Hours are not split off, so 3600 gives "60m
        // 0s".
        QTest::newRow("a minute") << qint64(60) << "1m 0s";
        QTest::newRow("seconds not zero-filled") << qint64(65) << "1m 5s";
        QTest::newRow("two minutes") << qint64(125) << "2m 5s";
        QTest::newRow("an hour in minutes") << qint64(3600) << "60m 0s";
    }
    void durationText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(DMContent::durationText(seconds), text);
    }

    // An answer counts for a request when the clip id is the same, exactly, and someone other
    // than the requester sent it: a requester cannot approve their own clip by typing the answer.
    void clipAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("answerSender");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("answers");
        const QString request = R"(__CLIP_REQUEST__{"clip_id":"Clip-1"})";
        QTest::newRow("partner approves") << "__CLIP_APPROVED__Clip-1"
                                          << "partner" << request << true;
        // A refusal counts as an answer too; the result says that the request was answered, not
        // how.
        QTest::newRow("partner declines") << "__CLIP_DECLINED__Clip-1"
                                          << "partner" << request << true;
        // The test sends the request as "me", so this row has the same sender on both sides and
        // differs from the first row in nothing else.
        QTest::newRow("requester answers itself") << "__CLIP_APPROVED__Clip-1"
                                                  << "me" << request << false;
        QTest::newRow("another clip") << "__CLIP_APPROVED__Clip-2"
                                      << "partner" << request << false;
        QTest::newRow("case differs") << "__CLIP_APPROVED__clip-1"
                                      << "partner" << request << false;
        QTest::newRow("not trimmed") << "__CLIP_APPROVED__Clip-1 "
                                     << "partner" << request << false;
        // Both ids are empty here and would compare equal, but an empty id must not match, or one
        // bare prefix would answer any request that lacks an id.
        QTest::newRow("empty id") << "__CLIP_APPROVED__"
                                  << "partner"
                                  << R"(__CLIP_REQUEST__{"caption":"x"})" << false;
        // The same id stands in both texts, but the request's payload is not a JSON object, so
        // there is no clip id to compare with.
        QTest::newRow("request not decodable") << "__CLIP_APPROVED__Clip-1"
                                               << "partner"
                                               << "__CLIP_REQUEST__Clip-1" << false;
        QTest::newRow("not an answer") << "Clip-1"
                                       << "partner" << request << false;
    }
    void clipAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, answerSender);
        QFETCH(QString, request);
        QFETCH(bool, answers);
        // The argument order matters: the answer comes first, the request second.
        QCOMPARE(DMContent::answers(dmContentFrom(answerSender, answer), dmContentFrom("me", request)), answers);
    }

    // Addresses inside payloads come from other users: only https, or the local fake backend in a
    // development build, is ever loaded.
    void mediaAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        // Read at run time so that the two loopback rows hold in development and other builds
        // alike.
        const bool development = EnvConfig::isDevelopment();
        QTest::newRow("https") << "https://cdn.example/a.png" << true;
        // The scheme is compared without regard to case.
        QTest::newRow("https upper case") << "HTTPS://cdn.example/a.png" << true;
        QTest::newRow("plain http") << "http://cdn.example/a.png" << false;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/uploads/a" << development;
        QTest::newRow("localhost http") << "http://localhost:8080/uploads/a" << development;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "/uploads/a.png" << false;
        // An https scheme is not enough: with three slashes the host is empty, and the address is
        // refused.
        QTest::newRow("no host") << "https:///a.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void mediaAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        // The same verdict is expected from the shared check and from the three content types, so
        // a type that skipped the check would fail on the refused rows.
        QCOMPARE(MediaUrl::usable(address).has_value(), usable);
        DMImageContent image;
        image.imageUrl = address;
        // The image goes through content() and read() first, so its address is judged after a trip
        // through JSON; the audio and clip request are asked directly.
        QCOMPARE(DMImageContent::read(image.content())->usableImageUrl().has_value(), usable);
        DMAudioContent audio;
        audio.audioUrl = address;
        QCOMPARE(audio.usableAudioUrl().has_value(), usable);
        DMClipRequest request;
        request.thumbnailUrl = address;
        QCOMPARE(request.usableThumbnailUrl().has_value(), usable);
    }
};

#include "tests/support/test_registration.h"
// The .moc include after this line is needed because a Q_OBJECT class defined in a .cpp file has
// its generated meta-object code compiled in with that file.
TALVIO_TEST_GUILESS_MAIN(TestDmContent)
#include "tst_dm_content.moc"
