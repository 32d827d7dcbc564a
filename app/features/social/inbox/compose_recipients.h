#pragma once

#include <QList>
#include <QString>

#include <optional>

class DMInboxController;

// One person a new message can go to.
struct ComposeRecipient {
    // The user's id, or a contact's identifier.
    QString id;
    QString name;
    // The picture's address; empty when there is none.
    QString avatar;
    bool isOnline = false;
    // Only for a person taken from a channel: that channel's ARN.
    std::optional<QString> channelArn;

    bool operator==(const ComposeRecipient&) const = default;
};

// The people compose offers, once per id: the other participants of the held direct channels,
// then the contacts, then the friends; the first entry for an id wins. An entry without an id
// cannot be written to and is left out.
QList<ComposeRecipient> composeRecipients(const DMInboxController& inbox);

// The first three names joined with ", ", then " +N more" for the rest.
QString defaultGroupName(const QList<ComposeRecipient>& recipients);
