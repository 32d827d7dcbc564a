#pragma once

#include "app/models/dm_content.h"
#include "app/models/dm_message.h"
#include "app/models/message_reaction.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The rules of a conversation's list that need no screen: time labels, grouping, the reactions a
// tap leaves, the long-press entries and the texts of the event cards. "now" is always passed in,
// so a label reads the same on any clock.

// The label above a message: "Today 9:05 PM", "Yesterday 12:30 AM", "MON 12:05 PM" within a
// week, else "03/07/2025 9:05 PM". Both times are read in local time.
QString formatTimestamp(const QDateTime& time, const QDateTime& now);
// At least one whole hour from earlier to later (a later time dated before earlier is not).
bool isWholeHourLater(const QDateTime& earlier, const QDateTime& later);
// Whether message gets a time label after previous.
bool shouldShowTimestampReal(const DMMessage& previous, const DMMessage& message);
// Whether the other side's message shows the avatar: the last of a run from one sender within
// an hour. next is none for the last message of the list.
bool shouldShowAvatarReal(const DMMessage& message, const DMMessage* next);

// The reactions after me toggles emoji: an emoji new to the message goes to the end, a reaction
// left without users goes.
QList<MessageReaction> updateReactionsLocally(
    const QList<MessageReaction>& reactions, const QString& emoji, const QString& me, bool remove);

// The six emojis of the reaction picker, in order.
QStringList dmReactionEmojis();

// The entries of a text bubble's long-press menu.
enum class DmMessageAction { react, copy, edit };
// Edit only for an own plain message created fewer than 15 whole minutes before now; never
// without a signed-in user id.
QList<DmMessageAction> dmMessageActions(
    const DMMessage& message, const std::optional<QString>& currentUserId, const QDateTime& now);
QString dmMessageActionLabel(DmMessageAction action);

// What a call event card says.
struct DmCallEventText {
    QString title;
    QString line;
    bool missed = false;
    bool audio = false;
};
DmCallEventText dmCallEventText(const DMCallEvent& event, bool own);

// What a party invitation card says.
struct DmPartyInviteText {
    QString title;
    QString detail; // "Make Friends party • 2/4 members"
};
DmPartyInviteText dmPartyInviteText(const DMPartyInvite& invite, bool own);
// "lobby" is open; none or "loading" is waiting; anything else has ended.
enum class DmPartyInviteState { waiting, open, declined, ended, sent };

// What a clip request card says.
struct DmClipRequestText {
    QString title;
    QString caption;
    QString badge; // "12s"; empty without a length
};
DmClipRequestText dmClipRequestText(const DMClipRequest& request, bool own);
