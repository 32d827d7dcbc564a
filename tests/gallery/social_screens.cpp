/*
 * Shows direct messages, the inbox, party invites and the inbox's sheets and dialogs, all filled
 * from made-up data. Conversations are lists of short lines turned into messages, and special
 * cards come from content strings with a marker followed by JSON. The preview() factories take
 * this data, and the screens' controllers and models are then called directly to reach states such
 * as editing, searching, muted or joining. Times are counted back from the current clock, so
 * labels that depend on age keep their meaning on any day. Popups are opened on a navigator that
 * already holds an inbox.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_photos.h"

#include "app/core/navigation/navigator.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/inbox/compose_recipient_picker.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_screen.h"
#include "app/features/social/inbox/dm_inbox_search_bar.h"
#include "app/features/social/inbox/dm_inbox_sheet.h"
#include "app/features/social/inbox/group_name_dialog.h"
#include "app/features/social/inbox/party_invites_controller.h"
#include "app/features/social/inbox/party_invites_screen.h"
#include "app/models/dm_content.h"
#include "app/services/messaging/dm_outbox.h"
#include "packages/core/clock/clock.h"

#include <QLineEdit>

namespace {

const QString kGalleryMe = QStringLiteral("me");
// Serves as Maya's sender id, her recipient id and the key of her photo, and matches the key
// galleryChannel() forms for the channel "maya".
const QString kGalleryMaya = QStringLiteral("partner-maya");

struct GalleryLine {
    bool mine;
    // Counted back from now, so a larger number is an older message. The lists below run from
    // oldest to newest.
    qint64 minutesAgo;
    QString content;
};

QList<DMMessage> galleryMessages(const QList<GalleryLine>& lines)
{
    QList<DMMessage> messages;
    // The clock is read once for the whole list, so the gaps between messages are exactly those
    // written in the lines.
    const qint64 now = Clock::instance().nowMs();
    int n = 0;
    for (const GalleryLine& line : lines) {
        DMMessage m;
        // Ids follow the position, starting at m1. The reactions, the edit mark and the edit
        // screen refer to messages by these ids, so a line inserted in the middle shifts what they
        // point to.
        m.messageId = QStringLiteral("m%1").arg(++n);
        m.channelId = QStringLiteral("ch-maya");
        m.senderId = line.mine ? kGalleryMe : kGalleryMaya;
        m.content = line.content;
        // Minutes become milliseconds, then the result is scaled to microseconds: 95 minutes ago
        // is now minus 5,700,000 ms, times 1000.
        m.createdAt = IsoDateTime::fromMicrosecondsSinceEpoch(
            (now - line.minutesAgo * 60'000) * 1000, IsoDateTime::Zone::Local);
        messages << m;
    }
    return messages;
}

DmChatScreen* galleryConversation(const QList<GalleryLine>& lines)
{
    DmChatScreen::Args args;
    args.channelId = QStringLiteral("ch-maya");
    args.contactName = QStringLiteral("Maya");
    args.contactAvatar = galleryPhoto(kGalleryMaya);
    args.channelArn = QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/a/channel/ch-maya");
    args.recipientUserId = kGalleryMaya;
    return DmChatScreen::preview(args, galleryMessages(lines), kGalleryMe);
}

DmChatScreen* galleryTexts()
{
    // Ages are written as hours minus later minutes: 60 * 26 - 4 is 1556 minutes ago, four minutes
    // after the opening line. The first four lines lie within seven minutes of each other; the
    // last three come about a day later.
    DmChatScreen* screen = galleryConversation({
        { false, 60 * 26, QStringLiteral("Hey! It was really nice talking with you earlier 😊") },
        { true, 60 * 26 - 4, QStringLiteral("Same here! Your story about the lighthouse made my day.") },
        { false, 60 * 26 - 6, QStringLiteral("Haha, I still can't believe the keeper's cat ran the place.") },
        { false, 60 * 26 - 7, QStringLiteral("Are you free for another call this week?") },
        { true, 95, QStringLiteral("Thursday evening works for me!") },
        { false, 90, QStringLiteral("Perfect, Thursday it is.") },
        { true, 12, QStringLiteral("See you then 👋") },
    });
    DmMessageModel* model = screen->controller()->model();
    // m5 is the user's own "Thursday evening works for me!". Its edit time equals its creation
    // time, which is enough to show the edit mark without changing the order. The heart has two
    // people behind it, one of them the user; the thumb has only Maya.
    model->update(QStringLiteral("m5"), [](DMMessage& m) {
        m.editedAt = m.createdAt;
        m.reactions = QList<MessageReaction> { { QStringLiteral("👍"), { kGalleryMaya } },
            { QStringLiteral("❤️"), { kGalleryMaya, kGalleryMe } } };
    });
    model->update(QStringLiteral("m6"), [](DMMessage& m) {
        m.reactions = QList<MessageReaction> { { QStringLiteral("😂"), { kGalleryMe } } };
    });
    return screen;
}

QString galleryInvite(const char* partyId, int members)
{
    // The first arg() fills the party id and the second the member count. The id must hold no
    // percent sign followed by a digit, since the second call would replace that too.
    return QStringLiteral(
        R"(__PARTY_INVITE__{"party_id":"%1","intent":"make_friends","inviter_name":"Maya","member_count":%2,"max_size":4})")
        .arg(QLatin1String(partyId))
        .arg(members);
}

DmChatScreen* galleryCallsAndParties()
{
    DmChatScreen* screen = galleryConversation({
        { true, 60 * 30, QStringLiteral(R"(__CALL__{"call_type":"audio","status":"missed","duration_seconds":0})") },
        { false, 60 * 29,
            QStringLiteral(R"(__CALL__{"call_type":"video","status":"completed","duration_seconds":125})") },
        { false, 60 * 5, galleryInvite("p-open", 2) },
        { false, 60 * 5 - 1, galleryInvite("p-gone", 3) },
        { true, 60 * 3,
            QStringLiteral(
                R"(__PARTY_INVITE__{"party_id":"p-mine","intent":"bible_study","member_count":1,"max_size":12})") },
        { false, 60, QStringLiteral("__PARTY_DISBANDED__") },
        { false, 2, QStringLiteral(R"(__CALL__{"call_type":"video","status":"timed_out","duration_seconds":0})") },
    });
    // A party's current status is not part of the invite's text, so it is set on the model by
    // party id. One of Maya's invites becomes a lobby and the other matched; the user's own,
    // p-mine, is left without a status.
    DmMessageModel* model = screen->controller()->model();
    model->setPartyStatus(QStringLiteral("p-open"), QStringLiteral("lobby"));
    model->setPartyStatus(QStringLiteral("p-gone"), QStringLiteral("matched"));
    return screen;
}

QString galleryClip(const char* clipId, const char* caption, bool withPicture)
{
    DMClipRequest request;
    request.clipId = QLatin1String(clipId);
    request.caption = QString::fromUtf8(caption);
    // An empty address stands for a clip without a thumbnail, so both forms of the card can be
    // shown.
    request.thumbnailUrl = withPicture ? galleryClipThumbnail() : QString();
    request.durationS = 12.4;
    request.requesterName = QStringLiteral("Maya");
    return request.content();
}

DmChatScreen* galleryClips()
{
    // The answers name the clip they belong to: the user answers Maya's c3 with false, and Maya
    // answers the user's c2 with true. c1 has no answer, so its card stays in the open state.
    return galleryConversation({
        { false, 60 * 6, galleryClip("c1", "The moment you both laughed at the same time", true) },
        { true, 60 * 5,
            galleryClip(
                "c2", "When we found out we grew up on the same street, two towns and twenty years apart", false) },
        { false, 60 * 4, galleryClip("c3", "Two strangers, one favourite book", true) },
        { true, 60 * 4 - 1, DMContent::clipAnswer(QStringLiteral("c3"), false) },
        { false, 60 * 2, DMContent::clipAnswer(QStringLiteral("c2"), true) },
    });
}

} // namespace

// A conversation with Maya: bubbles with time labels, avatars, an edit mark and reactions; the
// event cards; the input in edit mode; and a search.
GALLERY_SCREEN("dm-conversation", QSize(420, 860), [] { return galleryTexts(); });
GALLERY_SCREEN("dm-cards-calls-parties", QSize(420, 1100), [] { return galleryCallsAndParties(); });
GALLERY_SCREEN("dm-cards-clips", QSize(420, 1100), [] { return galleryClips(); });
// Two texts the backend has not stored yet: one on its way, one whose attempts failed, with its
// retry control.
GALLERY_SCREEN("dm-conversation-unsent", QSize(420, 860), [] {
    DmChatScreen* screen = galleryTexts();
    const IsoDateTime now = IsoDateTime::now();
    // Builds the message through the outbox's own pendingMessage(), so these bubbles take the same
    // form as texts really waiting to be sent. The ids c-1 and c-2 stay clear of the m1 to m7 of
    // the conversation.
    const auto unsent = [&](const char* id, const char* text, DmOutbox::State state) {
        return DmOutbox::pendingMessage(
            { QLatin1String(id), QStringLiteral("ch-maya"), QString::fromUtf8(text), now, state }, kGalleryMe);
    };
    screen->controller()->model()->addLive(unsent("c-1", "Did you get my photo?", DmOutbox::State::failed));
    screen->controller()->model()->addLive(unsent("c-2", "Hello? 🙂", DmOutbox::State::sending));
    return screen;
});
GALLERY_SCREEN("dm-conversation-edit", QSize(420, 860), [] {
    DmChatScreen* screen = galleryTexts();
    // m7 is the last line and one of the user's own messages; a new line added to galleryTexts()
    // before it would make this id point elsewhere.
    screen->controller()->enterEditMode(QStringLiteral("m7"));
    return screen;
});
GALLERY_SCREEN("dm-conversation-search", QSize(420, 860), [] {
    DmChatScreen* screen = galleryTexts();
    screen->controller()->toggleMessageSearch();
    // The query is in lower case while m5 and m6 write "Thursday" with a capital, so the picture
    // also shows how the search treats case. The search is opened first, then the text is entered.
    screen->searchField()->setText(QStringLiteral("thursday"));
    return screen;
});
GALLERY_SCREEN("dm-conversation-search-empty", QSize(420, 860), [] {
    DmChatScreen* screen = galleryTexts();
    screen->controller()->toggleMessageSearch();
    // One message has "lighthouse" and the next has "keeper", but none has the two words in a row,
    // so the phrase as a whole finds nothing.
    screen->searchField()->setText(QStringLiteral("lighthouse keeper"));
    return screen;
});

namespace {

// Everyone but Ava has a photo.
DMChannel galleryChannel(
    const char* id, const char* name, qint64 minutesAgo, qint64 unread, const QString& content, bool fromMe = false)
{
    DMChannel c;
    c.channelId = QString::fromLatin1(id);
    c.channelArn = QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/a/channel/") + c.channelId;
    // The channel id is also the key for the person: "maya" gives the user "u-maya" and the photo
    // "partner-maya". An empty photo is turned into nullopt below, so the participant has no
    // avatar rather than a blank address.
    const QString photo
        = c.channelId == QLatin1String("ava") ? QString() : galleryPhoto(QStringLiteral("partner-") + c.channelId);
    c.participants = { DMParticipant { QStringLiteral("u-") + c.channelId, QString::fromUtf8(name),
        photo.isEmpty() ? std::nullopt : std::optional(photo), false } };
    // The sender of the last message is the user when fromMe is set, otherwise the first
    // participant. That is why participants has to be filled before this line.
    c.lastMessage = DMMessagePreview { content, fromMe ? kGalleryMe : c.participants.first().userId };
    c.lastMessageAt = IsoDateTime::fromMicrosecondsSinceEpoch(
        (Clock::instance().nowMs() - minutesAgo * 60'000) * 1000, IsoDateTime::Zone::Local);
    c.unreadCount = unread;
    return c;
}

QList<DMChannel> galleryInbox()
{
    // Starts as a channel with one nameless member and is then turned into a group: the flag and
    // its own name are set, that member's photo is removed and Sam is added. The 120 unread
    // messages are there to be hidden when the group is muted.
    DMChannel group = galleryChannel("study", "", 60 * 5, 120, QStringLiteral("See everyone tomorrow at 3pm!"));
    group.isGroupChat = true;
    group.name = QStringLiteral("Study Group");
    // A group shows its mark, not one member's photo.
    group.participants.first().avatarUrl.reset();
    group.participants.append(DMParticipant { QStringLiteral("u-sam"), QStringLiteral("Sam"), std::nullopt, true });
    DMChannel maya = galleryChannel("maya", "Maya", 2, 3, galleryInvite("p1", 2));
    // Ordered from newest to oldest, from two minutes to twelve days, with a different kind of
    // content in each row: invite, voice message, group text, picture, call and plain text. Noah's
    // is the row whose last message came from the user.
    return {
        maya,
        galleryChannel("jonah", "Jonah", 45, 1,
            QStringLiteral(
                R"(__AUDIO__{"transcript":"Hey! Just calling to say the hike on Saturday is still on, bring water"})")),
        group,
        galleryChannel("priya", "Priya", 60 * 30, 0, QStringLiteral(R"(__IMAGE__{"image_url":"https://x/y.jpg"})")),
        galleryChannel("noah", "Noah Bennett", 60 * 24 * 3, 0,
            QStringLiteral(R"(__CALL__{"call_type":"audio","status":"completed","duration_seconds":65})"), true),
        galleryChannel("ava", "Ava Thompson", 60 * 24 * 12, 0, QStringLiteral("Thanks for the recommendation!")),
    };
}

DMInboxScreen* galleryInboxScreen(bool standalone)
{
    DMInboxScreen* screen = DMInboxScreen::preview(standalone, galleryInbox(), kGalleryMe);
    // Muting is done on the controller by channel id, since it is not part of the channel data;
    // "study" must match the id given in galleryInbox().
    screen->controller()->setMuted(QStringLiteral("study"), true);
    return screen;
}

PartyInvitesScreen* galleryInvites()
{
    auto* screen = PartyInvitesScreen::preview();
    const auto invite = [](const char* id, const char* json, qint64 minutesAgo, bool mine, const char* status) {
        DMChannel c
            = galleryChannel(id, "Maya", minutesAgo, 1, QStringLiteral("__PARTY_INVITE__") + QLatin1String(json), mine);
        // The invite is read back from a channel's last message, the same form the inbox holds,
        // and the result is dereferenced, so each JSON text passed here has to be readable as an
        // invite. The status is added afterwards because the message does not carry it.
        PartyInviteItem item = *PartyInviteItem::read(c, kGalleryMe);
        item.status = QLatin1String(status);
        return item;
    };
    // The list mixes an open invite from someone else, one the user sent, a disbanded party and,
    // last, an invite with neither party id nor inviter whose status is unknown.
    QList<PartyInviteItem> items {
        invite("a", R"({"party_id":"p1","intent":"make_friends","inviter_name":"Maya","member_count":2,"max_size":4})",
            3, false, "lobby"),
        invite("b", R"({"party_id":"p2","intent":"bible_study","inviter_name":"Demo","member_count":1,"max_size":12})",
            90, true, "lobby"),
        invite("c",
            R"({"party_id":"p3","intent":"emotional_support","inviter_name":"Jonah","member_count":3,"max_size":4})",
            60 * 26, false, "disbanded"),
        invite("d", R"({"intent":"make_friends"})", 60 * 24 * 9, false, "unknown"),
    };
    screen->controller()->showLoaded(items);
    // No item above has the party p9, so a join is marked as running while none of the rows shown
    // is the one being joined.
    screen->controller()->setJoining(QStringLiteral("p9"), true);
    return screen;
}

} // namespace

// The inbox as the shell's messages page and standalone: unread badges, a muted group without
// its badge, the previews of each kind; a highlighted row; a first load that failed.
GALLERY_SCREEN("dm-inbox", QSize(420, 760), [] { return galleryInboxScreen(false); });
GALLERY_SCREEN("dm-inbox-standalone", QSize(420, 760), [] {
    DMInboxScreen* screen = galleryInboxScreen(true);
    // The keys go straight to the controller, so the highlight moves without the window needing
    // keyboard focus.
    screen->controller()->handleKey(Qt::Key_Down);
    screen->controller()->handleKey(Qt::Key_Down);
    return screen;
});
// No channels are handed over here, in contrast to galleryInboxScreen(); that is what puts the
// preview into its failed first load.
GALLERY_SCREEN("dm-inbox-failed", QSize(420, 760), [] { return DMInboxScreen::preview(false, {}, kGalleryMe); });
// Loaded before; a refresh failed: the rows stay, with the reason above them.
GALLERY_SCREEN("dm-inbox-refresh-failed", QSize(420, 760), [] {
    DMInboxScreen* screen = galleryInboxScreen(false);
    screen->controller()->showRefreshFailed(QStringLiteral("Network connection issue. Please check your internet."));
    return screen;
});
GALLERY_SCREEN("dm-inbox-no-match", QSize(420, 760), [] {
    DMInboxScreen* screen = galleryInboxScreen(false);
    // No name or message in galleryInbox() contains this word, so the filter leaves no rows
    // although the inbox itself is not empty.
    screen->controller()->setSearchQuery(QStringLiteral("zebra"));
    return screen;
});
GALLERY_SCREEN("party-invites", QSize(420, 760), [] { return galleryInvites(); });
GALLERY_SCREEN("party-invites-joining", QSize(420, 760), [] {
    PartyInvitesScreen* screen = galleryInvites();
    // p1 is the party of the first row, so this time the running join belongs to an invite that
    // can be seen.
    screen->controller()->setJoining(QStringLiteral("p1"), true);
    return screen;
});
GALLERY_SCREEN("party-invites-empty", QSize(420, 760), [] {
    PartyInvitesScreen* screen = PartyInvitesScreen::preview();
    // Reports a finished load with nothing in it, which is a different state from a screen that
    // has not been given a result.
    screen->controller()->showLoaded({});
    return screen;
});

namespace {

Navigator* galleryOverInbox()
{
    auto* navigator = new Navigator;
    navigator->push(galleryInboxScreen(false));
    return navigator;
}

QList<ComposeRecipient> galleryRecipients()
{
    QList<ComposeRecipient> people;
    const char* names[] = { "Maya Chen", "Jonah Reed", "Priya Patel", "Sam Ortiz", "Ava Thompson", "Lena Fischer" };
    for (const char* name : names) {
        ComposeRecipient r;
        // The id is the first name in lower case: "Maya Chen" gives "u-maya". The compose picker
        // screen selects people by these ids, so first names in the list have to differ from each
        // other.
        r.id = QStringLiteral("u-") + QString::fromLatin1(name).section(QLatin1Char(' '), 0, 0).toLower();
        r.name = QString::fromLatin1(name);
        // Ava has no photo: her row shows the person mark.
        r.avatar = r.id == QLatin1String("u-ava") ? QString() : galleryPhoto(QStringLiteral("partner-") + r.id.mid(2));
        people << r;
    }
    return people;
}

} // namespace

// The inbox's controls: the search bar open on a query, the filter sheet with more than nine
// party invites, a channel's sheet, the compose picker with two people chosen, the group's name.
GALLERY_SCREEN("dm-inbox-search", QSize(420, 760), [] {
    DMInboxScreen* screen = galleryInboxScreen(false);
    screen->toggleSearch();
    screen->searchBar()->field()->setText(QStringLiteral("ma"));
    return screen;
});
GALLERY_SCREEN("dm-inbox-filter-sheet", QSize(420, 760), [] {
    Navigator* navigator = galleryOverInbox();
    // The sheet opens over the navigator's current screen, which is the inbox pushed by
    // galleryOverInbox(). Without that push there would be no screen to attach it to.
    DmInboxSheet::show(navigator->currentScreen(), DmInboxSheet::filterSheet(DMInboxController::Filter::unread, 12));
    return navigator;
});
GALLERY_SCREEN("dm-inbox-channel-sheet", QSize(420, 760), [] {
    Navigator* navigator = galleryOverInbox();
    // Taken as a copy, because the list returned by galleryInbox() is gone at the end of this
    // statement. first() is Maya as long as she heads that list.
    const DMChannel maya = galleryInbox().first();
    DmInboxSheet::show(navigator->currentScreen(),
        DmInboxSheet::channelSheet(maya, false, maya.participants.first().avatarUrl.value_or(QString())));
    return navigator;
});
GALLERY_SCREEN("dm-compose-picker", QSize(420, 760), [] {
    Navigator* navigator = galleryOverInbox();
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    auto* picker = new ComposeRecipientPicker(galleryRecipients());
    // Both people are chosen before the picker is pushed, so it appears with its selection already
    // made.
    picker->toggleSelection(QStringLiteral("u-maya"));
    picker->toggleSelection(QStringLiteral("u-priya"));
    navigator->pushPopup(picker, options);
    return navigator;
});
// No one to offer: "No contacts yet".
GALLERY_SCREEN("dm-compose-picker-empty", QSize(420, 760), [] {
    Navigator* navigator = galleryOverInbox();
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    navigator->pushPopup(new ComposeRecipientPicker({}), options);
    return navigator;
});
GALLERY_SCREEN("dm-group-name-dialog", QSize(420, 760), [] {
    Navigator* navigator = galleryOverInbox();
    // mid(0, 4) takes the first four people: Maya, Jonah, Priya and Sam. Nothing here waits for an
    // answer, as the picture only needs the dialog to be open.
    GroupNameDialog::ask(navigator->currentScreen(), galleryRecipients().mid(0, 4));
    return navigator;
});
