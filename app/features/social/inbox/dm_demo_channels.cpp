/*
 * Builds a fixed set of sample conversations and mixes them into a channel list. channels() makes
 * new objects on each call, with times relative to the given moment, and merge() adds those
 * missing by channel id. The questions about test accounts are passed on to TestAccounts.
 */
#include "app/features/social/inbox/dm_demo_channels.h"

#include "app/features/social/contacts/test_accounts.h"

#include <algorithm>

namespace {

struct DemoPerson {
    const char* userId;
    const char* name;
    bool online;
};

DMParticipant demoParticipant(const DemoPerson& person)
{
    DMParticipant participant;
    participant.userId = QString::fromLatin1(person.userId);
    participant.displayName = QString::fromUtf8(person.name);
    participant.isOnline = person.online;
    return participant;
}

// The number n yields both ids, such as mock-channel-2 and mock-arn-2. merge() recognises a
// channel by the first, and the compose flow takes the "mock-" start of the second as a sign that
// a real channel must still be asked for.
DMChannel demoChannel(int n, QList<DMParticipant> participants, const char* text, const QString& senderId,
    const IsoDateTime& at, qint64 unread)
{
    DMChannel channel;
    channel.channelId = QStringLiteral("mock-channel-%1").arg(n);
    channel.channelArn = QStringLiteral("mock-arn-%1").arg(n);
    channel.participants = std::move(participants);
    channel.lastMessage = DMMessagePreview { QString::fromUtf8(text), senderId };
    channel.lastMessageAt = at;
    channel.unreadCount = unread;
    return channel;
}

// One minute is 60,000,000 microseconds, so going back 5 minutes subtracts 300,000,000.
IsoDateTime demoAgo(const IsoDateTime& now, qint64 minutes)
{
    return IsoDateTime::fromMicrosecondsSinceEpoch(
        now.microsecondsSinceEpoch() - minutes * 60'000'000, IsoDateTime::Zone::Local);
}

} // namespace

QStringList DmDemoChannels::testAccountEmails()
{
    return TestAccounts::emails();
}

bool DmDemoChannels::isTestAccount(const std::optional<QString>& email)
{
    return TestAccounts::contains(email);
}

QList<DMChannel> DmDemoChannels::channels(const IsoDateTime& now)
{
    const DemoPerson ava { "mock-user-1", "Ava Thompson", true };
    const DemoPerson noah { "mock-user-2", "Noah Bennett", false };
    const DemoPerson lena { "mock-user-3", "Lena Ortiz", true };
    const DemoPerson sam { "mock-user-4", "Sam Patel", false };
    const DemoPerson iris { "mock-user-5", "Iris Walker", true };
    const DemoPerson theo { "mock-user-6", "Theo Kim", false };
    // This sender id belongs to none of the people above.
    const QString me = QStringLiteral("mock-user-me");
    QList<DMChannel> list {
        demoChannel(1, { demoParticipant(ava) }, "That was such a great conversation! Would love to chat again.",
            QString::fromLatin1(ava.userId), demoAgo(now, 5), 2),
        demoChannel(2, { demoParticipant(noah) }, "Thanks for the recommendation!", me, demoAgo(now, 2 * 60), 0),
        demoChannel(3, { demoParticipant(lena) }, "Hey! Are you joining the group call later?",
            QString::fromLatin1(lena.userId), demoAgo(now, 6 * 60), 1),
        demoChannel(4, { demoParticipant(sam), demoParticipant(iris) }, "See everyone tomorrow at 3pm!",
            QString::fromLatin1(iris.userId), demoAgo(now, 24 * 60), 0),
        demoChannel(5, { demoParticipant(theo) }, "I really enjoyed our conversation about travel!",
            QString::fromLatin1(theo.userId), demoAgo(now, 3 * 24 * 60), 1),
    };
    // Index 3 is the channel numbered 4, the one with two participants, so these two lines depend
    // on the order of the list above.
    list[3].isGroupChat = true;
    list[3].name = QStringLiteral("Study Group");
    return list;
}

void DmDemoChannels::merge(QList<DMChannel>& held, const IsoDateTime& now)
{
    for (DMChannel& demo : channels(now)) {
        // A demo channel already held is left as it is, with its earlier times and unread count,
        // rather than replaced by the new copy.
        const bool present = std::any_of(
            held.cbegin(), held.cend(), [&](const DMChannel& c) { return c.channelId == demo.channelId; });
        if (!present)
            held.append(std::move(demo));
    }
}
