/*
 * Checks the pure functions that decide what a conversation shows: time labels, avatars, reaction
 * chips, message menus, and the texts of call, party invitation and clip cards. The current time
 * and the user's id are passed in as arguments where a rule depends on them, so the results don't
 * hang on the real clock or a signed-in user. Small helpers build messages at offsets from one
 * fixed day and write reactions as short strings. Most tests are tables whose rows sit on either
 * side of a limit.
 */
#include "app/features/social/dm_conversation_rules.h"
#include "tests/support/test_registration.h"

#include <QTest>

namespace {

// The expected weekdays and dates follow from this day, so moving it means rewriting them: three
// days earlier is Sunday the 11th, six days earlier Thursday the 8th.
const QDate kRulesDay(2026, 1, 14); // a Wednesday

// A time on the fixed day moved by whole days: rulesAt(-1, 23, 50) is 13 January, 23:50. Negative
// offsets lie in the past.
QDateTime rulesAt(int dayOffset, int hour, int minute, int second = 0)
{
    return QDateTime(kRulesDay.addDays(dayOffset), QTime(hour, minute, second));
}

// Fills only the fields these rules are tested on, with one channel id for all messages. The id,
// sender and time matter to the caller; the content is a plain "hi" unless a test needs a special
// payload.
DMMessage rulesMessage(const QString& id, const QString& sender, const QDateTime& at, const QString& content = "hi")
{
    DMMessage message;
    message.messageId = id;
    message.channelId = QStringLiteral("ch-1");
    message.senderId = sender;
    message.content = content;
    message.createdAt = IsoDateTime::fromDateTime(at);
    return message;
}

// Writes reactions as "emoji:user,user", separated by spaces, so that one string comparison covers
// the order of the chips, the order of users and the absence of duplicates.
QString rulesReactions(const QList<MessageReaction>& reactions)
{
    QStringList parts;
    for (const MessageReaction& r : reactions)
        parts << r.emoji + QLatin1Char(':') + r.userIds.join(QLatin1Char(','));
    return parts.join(QLatin1Char(' '));
}

// The reverse of rulesReactions: "👍:u2,me ❤️:u3" gives two reactions, the first with two users.
// User ids in the tables must not hold spaces or commas, as these separate the parts.
QList<MessageReaction> rulesParse(const QString& text)
{
    QList<MessageReaction> reactions;
    // Skipping empty parts makes an empty string an empty list, which is the message without
    // reactions. Otherwise it would give one reaction with no emoji.
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString users = part.section(QLatin1Char(':'), 1);
        // Splitting an empty string yields a list with one empty entry, so an emoji without users
        // is given an empty list explicitly.
        reactions << MessageReaction { part.section(QLatin1Char(':'), 0, 0),
            users.isEmpty() ? QStringList() : users.split(QLatin1Char(',')) };
    }
    return reactions;
}

} // namespace

class TestDmConversationRules : public QObject {
    Q_OBJECT

private slots:
    void timeLabels_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        // Half past midnight is the case where a twelve-hour clock must say 12 and not 0. The next
        // row does the same for noon, where it must turn to PM.
        QTest::newRow("today, half past midnight") << rulesAt(0, 0, 30) << rulesAt(0, 9, 0) << "Today 12:30 AM";
        QTest::newRow("today, just after noon") << rulesAt(0, 12, 5) << rulesAt(0, 18, 0) << "Today 12:05 PM";
        // Only 15 minutes apart, yet "Yesterday": the calendar day decides, not the hours that
        // have passed.
        QTest::newRow("yesterday across midnight") << rulesAt(-1, 23, 50) << rulesAt(0, 0, 5) << "Yesterday 11:50 PM";
        QTest::newRow("within the week: weekday") << rulesAt(-3, 21, 5) << rulesAt(0, 9, 0) << "SUN 9:05 PM";
        // Six and seven days are the two sides of the limit: 8 January is still "THU", while 7
        // January, the same weekday as now, is written as a date with the month first.
        QTest::newRow("six days") << rulesAt(-6, 9, 0) << rulesAt(0, 9, 0) << "THU 9:00 AM";
        QTest::newRow("seven days: the date") << rulesAt(-7, 9, 0) << rulesAt(0, 9, 0) << "01/07/2026 9:00 AM";
        QTest::newRow("eight days: the date") << rulesAt(-8, 21, 5) << rulesAt(0, 9, 0) << "01/06/2026 9:05 PM";
        // A time in the future has a negative distance in days. It is neither today nor yesterday
        // and is below seven, so it comes out as a weekday.
        QTest::newRow("a later day reads as its weekday") << rulesAt(1, 8, 0) << rulesAt(0, 9, 0) << "THU 8:00 AM";
    }
    void timeLabels()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, label);
        QCOMPARE(formatTimestamp(time, now), label);
    }

    // A label after a whole hour: 59 minutes share one, 60 get their own, an earlier date none.
    void oneHourRule_data()
    {
        QTest::addColumn<QDateTime>("later");
        QTest::addColumn<bool>("shown");
        // The earlier message is at 10:00:00 in each row, so this is one second short of the hour
        // and the next row exactly on it.
        QTest::newRow("59 minutes 59 seconds") << rulesAt(0, 10, 59, 59) << false;
        QTest::newRow("60 minutes") << rulesAt(0, 11, 0) << true;
        // Two hours apart, but backwards: the distance is signed, so messages out of order don't
        // get a label.
        QTest::newRow("dated before") << rulesAt(0, 8, 0) << false;
        QTest::newRow("a day later") << rulesAt(1, 10, 0) << true;
    }
    void oneHourRule()
    {
        QFETCH(QDateTime, later);
        QFETCH(bool, shown);
        QCOMPARE(
            shouldShowTimestampReal(rulesMessage("a", "u", rulesAt(0, 10, 0)), rulesMessage("b", "u", later)), shown);
    }

    // The other side's run within an hour shows one avatar, at its last message; another
    // sender or an hour's gap ends a run.
    void avatarsEndARun()
    {
        // Message 1 is followed by the same sender after 20 minutes and message 2 after 39, so
        // neither shows an avatar. Message 3 is followed by another sender, message 5 by a gap of
        // exactly 60 minutes, and message 6 by nothing. Message 4 also gives true: the function
        // isn't told who the user is, so it doesn't leave out one's own messages.
        const QList<DMMessage> list {
            rulesMessage("1", "maya", rulesAt(0, 10, 0)),
            rulesMessage("2", "maya", rulesAt(0, 10, 20)),
            rulesMessage("3", "maya", rulesAt(0, 10, 59)),
            rulesMessage("4", "me", rulesAt(0, 11, 0)),
            rulesMessage("5", "maya", rulesAt(0, 11, 5)),
            rulesMessage("6", "maya", rulesAt(0, 12, 5)),
        };
        QList<bool> shown;
        // The last message has no successor and is passed a null pointer, which must count as the
        // end of a run. The other pointers refer into list, which stays unchanged during the loop.
        for (int i = 0; i < list.size(); ++i)
            shown << shouldShowAvatarReal(list[i], i + 1 < list.size() ? &list[i + 1] : nullptr);
        QCOMPARE(shown, QList<bool>({ false, false, true, true, true, true }));
    }

    void reactionToggles_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("after");
        // The order of chips is part of the result: a new emoji is appended, while joining an
        // existing one, as in the next row, leaves it where it was and adds the user at the end.
        QTest::newRow("a new emoji goes after the others") << "❤️:u2"
                                                           << "👍" << false << "❤️:u2 👍:me";
        QTest::newRow("joining keeps the place") << "👍:u2 ❤️:u3"
                                                 << "👍" << false << "👍:u2,me ❤️:u3";
        // Adding and removing are named by the flag and not worked out from the present state, so
        // repeating either must change nothing. The row that removes an emoji that isn't there
        // checks the other half.
        QTest::newRow("adding twice lists me once") << "👍:me"
                                                    << "👍" << false << "👍:me";
        QTest::newRow("removing the only one drops the chip") << "❤️:u2 👍:me"
                                                              << "👍" << true << "❤️:u2";
        QTest::newRow("removing leaves the others") << "👍:u2,me,u3"
                                                    << "👍" << true << "👍:u2,u3";
        QTest::newRow("removing what is not there") << "❤️:u2"
                                                    << "👍" << true << "❤️:u2";
        QTest::newRow("the first on an empty message") << ""
                                                       << "🙏" << false << "🙏:me";
    }
    void reactionToggles()
    {
        QFETCH(QString, before);
        QFETCH(QString, emoji);
        QFETCH(bool, remove);
        QFETCH(QString, after);
        // Parsed, changed and written back in one step, with "me" as the acting user in each row.
        QCOMPARE(
            rulesReactions(updateReactionsLocally(rulesParse(before), emoji, QStringLiteral("me"), remove)), after);
    }

    void reactionEmojisInOrder()
    {
        // The heart is two code points, U+2764 and the variation selector U+FE0F. The comparison
        // goes by code units, so a heart without the selector would not match although it may look
        // alike.
        QCOMPARE(dmReactionEmojis(),
            QStringList({ QStringLiteral("👍"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("😂"), QStringLiteral("😮"),
                QStringLiteral("😢"), QStringLiteral("🙏") }));
    }

    void menuEntries_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<std::optional<QString>>("me");
        QTest::addColumn<QStringList>("entries");
        const std::optional<QString> me = QStringLiteral("me");
        const QStringList all { "React", "Copy", "Edit" };
        // 14 minutes 59 seconds is 899 s and still allows Edit. At 900 s, in the next row, it is
        // gone: the limit itself is already too old.
        QTest::newRow("own, 14:59 old") << "me"
                                        << "hello" << 14 * 60 + 59 << me << all;
        QTest::newRow("own, 15:00 old") << "me"
                                        << "hello" << 15 * 60 << me << QStringList { "React", "Copy" };
        QTest::newRow("the other side's") << "maya"
                                          << "hello" << 10 << me << QStringList { "React", "Copy" };
        // A call event is recognised by its content. It is recent and the user's own, so without
        // that prefix it would offer Copy and Edit as well.
        QTest::newRow("a call event") << "me"
                                      << R"(__CALL__{"call_type":"audio"})" << 10 << me << QStringList { "React" };
        // Without a user id no message can be taken as the user's own, so Edit is missing even
        // though the sender is called "me".
        QTest::newRow("no user id") << "me"
                                    << "hello" << 10 << std::optional<QString>() << QStringList { "React", "Copy" };
    }
    void menuEntries()
    {
        QFETCH(QString, sender);
        QFETCH(QString, content);
        QFETCH(int, ageSeconds);
        QFETCH(std::optional<QString>, me);
        QFETCH(QStringList, entries);
        // The age is subtracted from a fixed noon: 899 s gives a message from 11:45:01. Labels are
        // compared as a list, so the order of the menu counts too.
        const QDateTime now = rulesAt(0, 12, 0);
        QStringList labels;
        for (DmMessageAction action :
            dmMessageActions(rulesMessage("1", sender, now.addSecs(-ageSeconds), content), me, now))
            labels << dmMessageActionLabel(action);
        QCOMPARE(labels, entries);
    }

    void callEventTexts_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("missed");
        // The same payload reads differently on the two sides: the caller sees "No answer" under
        // an outgoing call, the callee "Missed". The missed flag is set for both.
        QTest::newRow("caller, missed audio")
            << R"({"call_type":"audio","status":"missed"})" << true << "Outgoing audio call"
            << "No answer" << true;
        QTest::newRow("callee, missed audio")
            << R"({"call_type":"audio","status":"missed"})" << false << "Missed audio call"
            << "Missed" << true;
        QTest::newRow("timed out reads as missed")
            << R"({"call_type":"video","status":"timed_out"})" << false << "Missed video call"
            << "Missed" << true;
        // This payload names no call type, and the title says video: that is the default, which
        // several rows below rely on as well.
        QTest::newRow("cancelled, caller") << R"({"status":"cancelled"})" << true << "Outgoing video call"
                                           << "No answer" << true;
        QTest::newRow("declined is not missed")
            << R"({"call_type":"audio","status":"declined"})" << false << "Incoming audio call"
            << "Ended" << false;
        // 125 s is 2 × 60 + 5, hence "2m 5s". Below a minute only the seconds are written, and a
        // duration of 0 reads as "Ended" and not as "0s".
        QTest::newRow("completed, 125 s")
            << R"({"status":"completed","duration_seconds":125})" << false << "Incoming video call"
            << "2m 5s" << false;
        QTest::newRow("completed, 45 s") << R"({"status":"completed","duration_seconds":45})" << true
                                         << "Outgoing video call"
                                         << "45s" << false;
        QTest::newRow("completed, 0 s") << R"({"status":"completed","duration_seconds":0})" << true
                                        << "Outgoing video call"
                                        << "Ended" << false;
        QTest::newRow("still ringing") << R"({"status":"outgoing"})" << true << "Outgoing video call"
                                       << "Calling..." << false;
        QTest::newRow("payload not JSON: defaults") << "not json" << false << "Incoming video call"
                                                    << "Ended" << false;
    }
    void callEventTexts()
    {
        QFETCH(QString, payload);
        QFETCH(bool, own);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(bool, missed);
        // If nothing can be read from the text, a default event takes its place, so the broken
        // payload is tested for the texts it leads to: an incoming video call that has ended.
        const DmCallEventText text
            = dmCallEventText(DMCallEvent::read(QStringLiteral("__CALL__") + payload).value_or(DMCallEvent {}), own);
        QCOMPARE(text.title, title);
        QCOMPARE(text.line, line);
        QCOMPARE(text.missed, missed);
    }

    // The invitation card names a party "Bible Study" for "bible_study" and "Make Friends" for
    // every other intent.
    void partyInviteKind_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("detail");
        // The counts are written as members/size. Rows that leave them out show the defaults, one
        // member and a size of four.
        QTest::newRow("bible study") << R"({"intent":"bible_study","member_count":3,"max_size":12})"
                                     << "Bible Study party • 3/12 members";
        QTest::newRow("make friends") << R"({"intent":"make_friends"})"
                                      << "Make Friends party • 1/4 members";
        QTest::newRow("emotional support") << R"({"intent":"emotional_support","member_count":2})"
                                           << "Make Friends party • 2/4 members";
        QTest::newRow("an intent of its own") << R"({"intent":"dance"})"
                                              << "Make Friends party • 1/4 members";
        QTest::newRow("no intent") << "{}"
                                   << "Make Friends party • 1/4 members";
    }
    void partyInviteKind()
    {
        QFETCH(QString, payload);
        // The prefix alone makes a message an invitation, so even "{}" must be read as one. It is
        // checked before being dereferenced below.
        const std::optional<DMPartyInvite> invite = DMPartyInvite::read(QStringLiteral("__PARTY_INVITE__") + payload);
        QVERIFY(invite);
        // QTEST compares the value with the current row's column of that name, which is why detail
        // is not fetched above.
        QTEST(dmPartyInviteText(*invite, false).detail, "detail");
    }

    void inviteAndClipTexts()
    {
        // Payloads are kept short by adding the prefix here. A payload that can't be read would
        // become a default invitation and show up as a wrong text in the comparisons.
        const auto invite = [](const char* payload) {
            return DMPartyInvite::read(QStringLiteral("__PARTY_INVITE__") + QString::fromUtf8(payload))
                .value_or(DMPartyInvite {});
        };
        const DmPartyInviteText received = dmPartyInviteText(
            invite(R"({"party_id":"p1","inviter_name":"Maya","member_count":2,"max_size":4})"), false);
        QCOMPARE(received.title, QStringLiteral("Maya invited you!"));
        QCOMPARE(received.detail, QStringLiteral("Make Friends party • 2/4 members"));
        // Without an inviter's name the title falls back to "Someone". For one's own invitation,
        // two lines on, the title is "Invite sent" whatever the payload holds.
        const DmPartyInviteText bible = dmPartyInviteText(invite(R"({"intent":"bible_study"})"), false);
        QCOMPARE(bible.title, QStringLiteral("Someone invited you!"));
        QCOMPARE(bible.detail, QStringLiteral("Bible Study party • 1/4 members"));
        QCOMPARE(dmPartyInviteText(invite("{}"), true).title, QStringLiteral("Invite sent"));

        const auto clip = [](const char* payload) {
            return DMClipRequest::read(QStringLiteral("__CLIP_REQUEST__") + QString::fromUtf8(payload))
                .value_or(DMClipRequest {});
        };
        // 12.7 s becomes "12s": the fraction is cut off, not rounded. The caption is missing from
        // the payload, so the standard sentence is used.
        const DmClipRequestText asked
            = dmClipRequestText(clip(R"({"clip_id":"c1","requester_name":"Maya","duration_s":12.7})"), false);
        QCOMPARE(asked.title, QStringLiteral("Maya wants to share a clip"));
        QCOMPARE(asked.caption, QStringLiteral("A moment from your conversation"));
        QCOMPARE(asked.badge, QStringLiteral("12s"));
        // The reverse case: a caption of its own replaces the standard one, and without a duration
        // the badge is empty and doesn't read "0s".
        const DmClipRequestText mine = dmClipRequestText(clip(R"({"caption":"We laughed"})"), true);
        QCOMPARE(mine.title, QStringLiteral("You want to share a clip"));
        QCOMPARE(mine.caption, QStringLiteral("We laughed"));
        QCOMPARE(mine.badge, QString());
    }
};

// The rules need no widgets, so this test runs without a GUI application.
TALVIO_TEST_GUILESS_MAIN(TestDmConversationRules)
#include "tst_dm_conversation_rules.moc"
