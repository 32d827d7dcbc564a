/*
 * Turns message data into what a conversation's list shows: time labels, grouping decisions,
 * reaction lists, menu actions and card texts. The functions keep no state and change none of
 * their arguments; each result depends on what is passed in, plus the local time zone for the
 * labels. The two grouping checks share one whole-hour test on microseconds. Unknown call statuses
 * and invite intents fall through to a default wording instead of failing.
 */
#include "app/features/social/dm_conversation_rules.h"

namespace {

QString dmTimeOfDay(const QTime& time)
{
    // Hours 0 and 12 both read as 12, so 0:30 becomes "12:30 AM" and 13:05 becomes "1:05 PM".
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

// The same rule on the instants themselves: a whole hour does not depend on the zone, and the
// list asks it for every row it lays out.
bool dmWholeHourLater(const IsoDateTime& earlier, const IsoDateTime& later)
{
    constexpr qint64 kHourUs = 3'600'000'000LL;
    // Integer division drops the fraction: 59 minutes 59.9 seconds gives 0 and exactly 60 minutes
    // gives 1. A later time that lies before earlier gives 0 or less, so it never counts.
    return (later.microsecondsSinceEpoch() - earlier.microsecondsSinceEpoch()) / kHourUs > 0;
}

} // namespace

QString formatTimestamp(const QDateTime& time, const QDateTime& now)
{
    const QDateTime local = time.toLocalTime();
    // Counts calendar dates, not spans of 24 hours: a message from 11:50 PM read at 12:10 AM is
    // already "Yesterday".
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    const QString clock = dmTimeOfDay(local.time());
    if (days == 0)
        return QStringLiteral("Today ") + clock;
    if (days == 1)
        return QStringLiteral("Yesterday ") + clock;
    // From seven days on a weekday name would be ambiguous, so the full date takes over.
    if (days < 7) {
        // Qt numbers the days from 1 for Monday to 7 for Sunday, hence the minus one and this
        // order.
        static const char* const kWeekdays[] = { "MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN" };
        return QLatin1String(kWeekdays[local.date().dayOfWeek() - 1]) + QLatin1Char(' ') + clock;
    }
    return local.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ') + clock;
}

bool isWholeHourLater(const QDateTime& earlier, const QDateTime& later)
{
    return earlier.secsTo(later) / 3600 > 0;
}

bool shouldShowTimestampReal(const DMMessage& previous, const DMMessage& message)
{
    return dmWholeHourLater(previous.createdAt, message.createdAt);
}

bool shouldShowAvatarReal(const DMMessage& message, const DMMessage* next)
{
    // The null test has to come first, as the other two read next.
    return !next || next->senderId != message.senderId || dmWholeHourLater(message.createdAt, next->createdAt);
}

QList<MessageReaction> updateReactionsLocally(
    const QList<MessageReaction>& reactions, const QString& emoji, const QString& me, bool remove)
{
    QList<MessageReaction> updated;
    bool found = false;
    for (const MessageReaction& reaction : reactions) {
        if (reaction.emoji != emoji) {
            updated.append(reaction);
            continue;
        }
        // Set even when the reaction is dropped below, so the emoji is not added again at the end.
        found = true;
        QStringList users = reaction.userIds;
        // Both branches can be repeated without harm: removing a user who is not listed changes
        // nothing, and adding one twice keeps a single entry.
        if (remove)
            users.removeOne(me);
        else if (!users.contains(me))
            users.append(me);
        if (!users.isEmpty())
            updated.append(MessageReaction { reaction.emoji, users });
    }
    // Removing an emoji the message does not have leaves the list as it was.
    if (!found && !remove)
        updated.append(MessageReaction { emoji, { me } });
    return updated;
}

QStringList dmReactionEmojis()
{
    return { QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"), QStringLiteral("😮"),
        QStringLiteral("😢"), QStringLiteral("🙏") };
}

QList<DmMessageAction> dmMessageActions(
    const DMMessage& message, const std::optional<QString>& currentUserId, const QDateTime& now)
{
    const bool plain = DMContent::kindOf(message.content) == DMContentKind::text;
    const bool own = currentUserId && message.isFromMe(*currentUserId);
    // Whole minutes are compared: 899 seconds is 14 and passes, 900 is 15 and does not. A message
    // dated after now gives a negative count and passes too.
    const bool recent = message.createdAt.toDateTime().secsTo(now) / 60 < 15;
    QList<DmMessageAction> actions { DmMessageAction::react };
    if (plain)
        actions.append(DmMessageAction::copy);
    if (own && plain && recent)
        actions.append(DmMessageAction::edit);
    return actions;
}

QString dmMessageActionLabel(DmMessageAction action)
{
    switch (action) {
    case DmMessageAction::react:
        return QStringLiteral("React");
    case DmMessageAction::copy:
        return QStringLiteral("Copy");
    case DmMessageAction::edit:
        break;
    }
    return QStringLiteral("Edit");
}

DmCallEventText dmCallEventText(const DMCallEvent& event, bool own)
{
    DmCallEventText text;
    text.audio = event.callType == QLatin1String("audio");
    // A cancelled or timed out call is worded like a missed one. For "cancelled" on an audio call
    // the caller reads "Outgoing audio call" and "No answer", the other side "Missed audio call"
    // and "Missed".
    text.missed = event.status == QLatin1String("missed") || event.status == QLatin1String("cancelled")
        || event.status == QLatin1String("timed_out");
    const QString kind = text.audio ? QStringLiteral("audio call") : QStringLiteral("video call");
    if (own)
        text.title = QStringLiteral("Outgoing ") + kind;
    else
        text.title = (text.missed ? QStringLiteral("Missed ") : QStringLiteral("Incoming ")) + kind;
    if (text.missed)
        text.line = own ? QStringLiteral("No answer") : QStringLiteral("Missed");
    else if (event.status == QLatin1String("completed") && event.durationSeconds > 0)
        text.line = DMContent::durationText(event.durationSeconds);
    else if (event.status == QLatin1String("outgoing"))
        text.line = QStringLiteral("Calling...");
    else
        text.line = QStringLiteral("Ended");
    return text;
}

DmPartyInviteText dmPartyInviteText(const DMPartyInvite& invite, bool own)
{
    const QString intent = invite.intent == QLatin1String("bible_study") ? QStringLiteral("Bible Study")
                                                                         : QStringLiteral("Make Friends");
    // The name is joined on rather than passed through arg(), so a percent sign in it stays plain
    // text.
    return { own ? QStringLiteral("Invite sent") : invite.inviterName + QStringLiteral(" invited you!"),
        intent + QStringLiteral(" party • %1/%2 members").arg(invite.memberCount).arg(invite.maxSize) };
}

DmClipRequestText dmClipRequestText(const DMClipRequest& request, bool own)
{
    const qint64 seconds = request.wholeSeconds();
    // A length of zero or less leaves the badge empty.
    return { own ? QStringLiteral("You want to share a clip")
                 : request.requesterName + QStringLiteral(" wants to share a clip"),
        request.caption, seconds > 0 ? QStringLiteral("%1s").arg(seconds) : QString() };
}
