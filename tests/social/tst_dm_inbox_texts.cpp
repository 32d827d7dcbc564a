/*
 * Checks the one-line texts of the message inbox: the preview made from a message's raw content,
 * and the age shown beside a conversation or an invite. Qt Test runs each _data function first and
 * then calls the test of the same name once per row, with QFETCH reading the columns by name. A
 * message's kind is carried by a prefix such as __AUDIO__, with JSON or a bare id behind it, so
 * the rows pair intact and unreadable payloads with the text expected. Ages are measured against a
 * fixed present, which keeps the results independent of the day the tests run.
 */
#include "app/features/social/inbox/dm_inbox_texts.h"
#include "tests/support/test_registration.h"

#include <QTest>

namespace {

// Noon UTC leaves twelve hours to either midnight. The dates expected in lastActive_data, such as
// 3/29 for seven days back, are counted from this day, so changing it means working them out
// again.
const IsoDateTime kNow = *IsoDateTime::parse(QStringLiteral("2026-04-05T12:00:00Z"));

// Works in microseconds, the unit of the epoch count, hence the factor of a million. A negative
// argument gives a time after kNow, which the "future" row uses.
IsoDateTime before(qint64 seconds)
{
    return IsoDateTime::fromMicrosecondsSinceEpoch(kNow.microsecondsSinceEpoch() - seconds * 1'000'000);
}

QString audio(const QString& json)
{
    return QStringLiteral("__AUDIO__") + json;
}

QString call(const QString& json)
{
    return QStringLiteral("__CALL__") + json;
}

} // namespace

// Q_OBJECT in a .cpp file needs the generated .moc included at the end, or the slots below would
// not be found and run.
class TestDmInboxTexts : public QObject {
    Q_OBJECT
private slots:
    void previews_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("preview");
        // Exactly as long as the longest transcript shown whole; the rows below add to it or
        // shorten it to reach the cases around that limit.
        const QString fifty(50, QLatin1Char('a'));
        QTest::newRow("plain text") << QStringLiteral("see you") << QStringLiteral("see you");
        // The null QString stands for a message without content: previews() turns it into
        // std::nullopt before the call.
        QTest::newRow("empty") << QString() << QStringLiteral("No messages yet");
        QTest::newRow("clip request") << QStringLiteral("__CLIP_REQUEST__{}")
                                      << QStringLiteral("Wants to share a conversation clip");
        QTest::newRow("clip approved") << QStringLiteral("__CLIP_APPROVED__c1") << QStringLiteral("Approved your clip");
        QTest::newRow("clip declined") << QStringLiteral("__CLIP_DECLINED__c1") << QStringLiteral("Declined your clip");
        QTest::newRow("disbanded") << QStringLiteral("__PARTY_DISBANDED__p1")
                                   << QStringLiteral("Party has been disbanded");
        // "Bible Study" for "bible_study", "Make Friends" for every other intent.
        QTest::newRow("invite, bible study") << QStringLiteral(R"(__PARTY_INVITE__{"intent":"bible_study"})")
                                             << QStringLiteral("🎉 Party invite: Bible Study");
        QTest::newRow("invite, emotional support reads make friends") << QStringLiteral(
            R"(__PARTY_INVITE__{"intent":"emotional_support"})") << QStringLiteral("🎉 Party invite: Make Friends");
        QTest::newRow("invite, make friends") << QStringLiteral(R"(__PARTY_INVITE__{"intent":"make_friends"})")
                                              << QStringLiteral("🎉 Party invite: Make Friends");
        QTest::newRow("invite without intent")
            << QStringLiteral("__PARTY_INVITE__{}") << QStringLiteral("🎉 Party invite: Make Friends");
        // An intent of the wrong type counts as an unreadable invite, so the text stops before the
        // colon. A missing intent, as in the row above, still reads "Make Friends".
        QTest::newRow("invite, intent a number")
            << QStringLiteral(R"(__PARTY_INVITE__{"intent":3})") << QStringLiteral("🎉 Party invite");
        QTest::newRow("invite, no JSON") << QStringLiteral("__PARTY_INVITE__p1") << QStringLiteral("🎉 Party invite");
        QTest::newRow("transcript of 50") << audio(QStringLiteral(R"({"transcript":"%1"})").arg(fifty))
                                          << QStringLiteral("🎤 Voice message: ") + fifty;
        // The 51st character, "b", is dropped and three dots take its place, so the shown
        // transcript is 50 characters plus the dots.
        QTest::newRow("transcript of 51") << audio(QStringLiteral(R"({"transcript":"%1b"})").arg(fifty))
                                          << QStringLiteral("🎤 Voice message: ") + fifty + QStringLiteral("...");
        // The emoji takes two UTF-16 units, positions 50 and 51 of the string. A cut after 50
        // units would leave half of it, so the text has to end after 49.
        QTest::newRow("transcript cut before an emoji")
            << audio(QStringLiteral(R"({"transcript":"%1😀b"})").arg(fifty.left(49)))
            << QStringLiteral("🎤 Voice message: ") + fifty.left(49) + QStringLiteral("...");
        QTest::newRow("note of 65 s") << audio(QStringLiteral(R"({"transcript":"","duration_seconds":65})"))
                                      << QStringLiteral("🎤 Voice message (1m 5s)");
        // A length of zero is left out rather than shown as "(0s)".
        QTest::newRow("note of 0 s") << audio(QStringLiteral(R"({"duration_seconds":0})"))
                                     << QStringLiteral("🎤 Voice message");
        // The transcript has the wrong type, so the bare label is expected and the number does not
        // appear as text.
        QTest::newRow("note, transcript a number")
            << audio(QStringLiteral(R"({"transcript":5})")) << QStringLiteral("🎤 Voice message");
        QTest::newRow("missed audio") << call(QStringLiteral(R"({"call_type":"audio","status":"missed"})"))
                                      << QStringLiteral("📞 Missed audio call");
        QTest::newRow("cancelled video") << call(QStringLiteral(R"({"call_type":"video","status":"cancelled"})"))
                                         << QStringLiteral("📹 Cancelled video call");
        QTest::newRow("completed audio, 65 s")
            << call(QStringLiteral(R"({"call_type":"audio","status":"completed","duration_seconds":65})"))
            << QStringLiteral("📞 Audio call (1m 5s)");
        QTest::newRow("completed audio, 0 s")
            << call(QStringLiteral(R"({"call_type":"audio","status":"completed","duration_seconds":0})"))
            << QStringLiteral("📞 Audio call");
        // A length no count can hold is no length: never cast (undefined), the record is unreadable.
        QTest::newRow("note of 1e300 s") << audio(QStringLiteral(R"({"transcript":"","duration_seconds":1e300})"))
                                         << QStringLiteral("🎤 Voice message");
        // The same length has a different result here than in a note: a note keeps its usual
        // label, while a call falls back to the plain word without an icon.
        QTest::newRow("completed audio, 1e300 s")
            << call(QStringLiteral(R"({"call_type":"audio","status":"completed","duration_seconds":1e300})"))
            << QStringLiteral("Call");
        // The fraction is cut, not rounded: 65.9 s would otherwise read 1m 6s.
        QTest::newRow("completed audio, 65.9 s")
            << call(QStringLiteral(R"({"call_type":"audio","status":"completed","duration_seconds":65.9})"))
            << QStringLiteral("📞 Audio call (1m 5s)");
        QTest::newRow("video without status")
            << call(QStringLiteral(R"({"call_type":"video"})")) << QStringLiteral("📹 Video call");
        // Two fallbacks in one row: a missing call_type reads as video, and a status without
        // wording of its own gives the neutral text.
        QTest::newRow("call, other status")
            << call(QStringLiteral(R"({"status":"ringing"})")) << QStringLiteral("📹 Video call");
        QTest::newRow("call, not JSON") << call(QStringLiteral("oops")) << QStringLiteral("Call");
        QTest::newRow("call, status a number") << call(QStringLiteral(R"({"status":1})")) << QStringLiteral("Call");
        QTest::newRow("image") << QStringLiteral(R"(__IMAGE__{"image_url":"y.jpg"})") << QStringLiteral("📷 Photo");
        // Only known prefixes are special; text that merely has the same shape is shown as the
        // user typed it.
        QTest::newRow("look-alike prefix") << QStringLiteral("__FOO__x") << QStringLiteral("__FOO__x");
    }
    void previews()
    {
        QFETCH(QString, content);
        QFETCH(QString, preview);
        // QFETCH yields a plain QString, so null is the row's way to say "no content".
        QCOMPARE(formatMessagePreview(content.isNull() ? std::nullopt : std::optional<QString>(content)), preview);
    }

    void lastActive_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inviteText");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("Just now") << QStringLiteral("Just now");
        QTest::newRow("59 min") << qint64(59 * 60) << QStringLiteral("59m ago") << QStringLiteral("59m ago");
        QTest::newRow("60 min") << qint64(3600) << QStringLiteral("1h ago") << QStringLiteral("1h ago");
        QTest::newRow("23 h") << qint64(23 * 3600) << QStringLiteral("23h ago") << QStringLiteral("23h ago");
        // One hour short of a week, the last case here in which both formats still count days.
        QTest::newRow("6 d 23 h") << qint64(6 * 86'400 + 23 * 3600) << QStringLiteral("6d ago")
                                  << QStringLiteral("6d ago");
        // From seven days on the two formats part: the activity text goes on in weeks, the invite
        // text gives month and day without leading zeros.
        QTest::newRow("7 d") << qint64(7 * 86'400) << QStringLiteral("1w ago") << QStringLiteral("3/29");
        QTest::newRow("13 d") << qint64(13 * 86'400) << QStringLiteral("1w ago") << QStringLiteral("3/23");
        // 31 days hold four whole weeks, and the remaining three days are dropped.
        QTest::newRow("a month") << qint64(31 * 86'400) << QStringLiteral("4w ago") << QStringLiteral("3/5");
        // A time ahead of the present, as from a clock that runs fast, must not give a negative
        // age.
        QTest::newRow("future") << qint64(-3600) << QStringLiteral("Just now") << QStringLiteral("Just now");
    }
    void lastActive()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        QFETCH(QString, inviteText);
        QCOMPARE(formatLastActive(before(secondsAgo), kNow), text);
        QCOMPARE(formatInviteTime(before(secondsAgo), kNow), inviteText);
        // Without a time both give an empty text. This does not depend on the row and is simply
        // repeated with each one.
        QCOMPARE(formatLastActive(std::nullopt, kNow), QString());
        QCOMPARE(formatInviteTime(std::nullopt, kNow), QString());
    }

    // A date from seven days on is read in the zone its text named.
    void inviteDatesInTheirZone()
    {
        // toLocalTime() below takes its zone from the process, so the zone is set here to make the
        // result the same on every machine.
        qputenv("TZ", "America/Los_Angeles");
        const IsoDateTime now = *IsoDateTime::parse(QStringLiteral("2026-04-20T12:00:00Z"));
        // 03:00 UTC on the 5th is still the 4th in Los Angeles.
        QCOMPARE(
            formatInviteTime(IsoDateTime::parse(QStringLiteral("2026-04-05T03:00:00Z")), now), QStringLiteral("4/5"));
        // The same instant as above, now carrying local time: seven hours behind UTC in April
        // makes it 20:00 on the 4th.
        QCOMPARE(formatInviteTime(IsoDateTime::parse(QStringLiteral("2026-04-05T03:00:00Z"))->toLocalTime(), now),
            QStringLiteral("4/4"));
        // The variable belongs to the whole process, so it is removed once both comparisons have
        // passed.
        qunsetenv("TZ");
    }
};

TALVIO_TEST_GUILESS_MAIN(TestDmInboxTexts)
#include "tst_dm_inbox_texts.moc"
