/*
 * Shows the social screens: outgoing calls, a conversation's header menu, a contact's profile, the
 * report dialog and the contact list. All the people come from the small builders at the top, so
 * no server is involved. Menus and dialogs are opened by calling the screen's own methods once it
 * exists, and the widget returned is the one that holds them.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/call/in_call/report_user_dialog.h"
#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/features/social/contact_profile_screen.h"
#include "app/features/social/contacts/contact_list_view.h"
#include "app/features/social/contacts/contacts_management_screen.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/models/dm_message.h"

namespace {

// Opens a preview with no messages, seen by the user "me". A group carries a member count and no
// recipient; a one-to-one conversation has a recipient and no count.
DmChatScreen* galleryHeaderConversation(bool group)
{
    DmChatScreen::Args args;
    args.channelId = QStringLiteral("ch-header");
    args.contactName = group ? QStringLiteral("Book club") : QStringLiteral("Maya Lin");
    args.isGroup = group;
    args.memberCount = group ? std::optional<int>(6) : std::nullopt;
    if (!group)
        args.recipientUserId = QStringLiteral("partner-maya");
    return DmChatScreen::preview(args, {}, QStringLiteral("me"));
}

// Goes through makeContactEntry with keyed values instead of filling the entry's fields, so the
// profile gets what that function makes of them. The user id is the one galleryHeaderConversation
// uses for Maya.
ContactEntry galleryContact()
{
    return makeContactEntry({ { QStringLiteral("name"), QStringLiteral("Maya Lin") },
        { QStringLiteral("avatar"), QString() }, { QStringLiteral("user_id"), QStringLiteral("partner-maya") },
        { QStringLiteral("isOnline"), true }, { QStringLiteral("isFavorite"), true },
        { QStringLiteral("bio"),
            QStringLiteral("Cellist, slow runner and keeper of a very opinionated sourdough starter.") } });
}

QList<ContactEntry> galleryContactList()
{
    // The same text serves as id and user_id, so each row is unique under both keys.
    const auto entry = [](const char* id, const char* name, const char* bio, bool favourite) {
        return makeContactEntry({ { QStringLiteral("id"), QString::fromLatin1(id) },
            { QStringLiteral("user_id"), QString::fromLatin1(id) }, { QStringLiteral("name"), QString::fromUtf8(name) },
            { QStringLiteral("bio"), QString::fromUtf8(bio) }, { QStringLiteral("avatar"), QString() },
            { QStringLiteral("isOnline"), false }, { QStringLiteral("isFavorite"), favourite } });
    };
    // Favourites are mixed in, first and fourth, and one name is in lower case, so grouping,
    // sorting and initials have something to show.
    return { entry("partner-maya", "Maya Lin", "Cellist, slow runner and keeper of a sourdough starter", true),
        entry("partner-jonah", "Jonah Reed", "Climbing on weekends, code on weekdays", false),
        entry("partner-priya", "Priya Nair", "Reading my way through every Booker shortlist", false),
        entry("partner-elias", "Elias Berg", "Jazz piano and late-night philosophy", true),
        entry("partner-ana", "ana sofia", "Learning Portuguese one podcast at a time", false) };
}

} // namespace

// Calling a friend: the ringing screen for a video and a voice call.
GALLERY_SCREEN("outgoing-call-video", QSize(420, 860),
    [] { return new OutgoingCallScreen(QStringLiteral("Maya Lin"), std::nullopt, false, {}); });
// The third argument is what makes this the voice call; the video entry passes false.
GALLERY_SCREEN("outgoing-call-audio", QSize(420, 860),
    [] { return new OutgoingCallScreen(QStringLiteral("Jonah"), std::nullopt, true, {}); });

// A conversation's header with its menu open: one-to-one and group.
GALLERY_SCREEN("dm-header-menu", QSize(420, 860), [] {
    DmChatScreen* screen = galleryHeaderConversation(false);
    screen->showMenu();
    return screen;
});
GALLERY_SCREEN("dm-header-menu-group", QSize(420, 860), [] {
    DmChatScreen* screen = galleryHeaderConversation(true);
    screen->showMenu();
    return screen;
});

// A contact's profile, and the report dialog over a conversation.
GALLERY_SCREEN("contact-profile", QSize(420, 860), [] {
    auto* profile = new ContactProfileScreen(galleryContact());
    profile->show();
    return profile;
});
GALLERY_SCREEN("report-user-dialog", QSize(420, 860), [] {
    auto* navigator = new Navigator;
    navigator->push(galleryHeaderConversation(false));
    // The report handler is a coroutine that finishes at once, so submitting the dialog sends
    // nothing.
    ReportUserDialog::show(navigator, [](ReportType, QString) -> QCoro::Task<> { co_return; });
    return navigator;
});

// The contact list: filled, with a tile's menu open, and empty.
GALLERY_SCREEN(
    "contacts-management", QSize(420, 860), [] { return new ContactsManagementScreen(galleryContactList()); });
GALLERY_SCREEN("contacts-management-menu", QSize(420, 860), [] {
    auto* screen = new ContactsManagementScreen(galleryContactList());
    // The size is set and the screen shown before the button's position is read, since the rows
    // have no final geometry until then.
    screen->resize(420, 860);
    screen->show();
    ContactListView* list = screen->list();
    // Row 1 is the second contact as displayed, so the contact is taken from shownContacts() and
    // not from the order of galleryContactList(). The button's corner is in viewport coordinates
    // and is mapped first to the list and then to the screen, which is where the menu is placed.
    // Both indexes must name the same row.
    screen->showMenu(screen->shownContacts().at(1),
        list->mapTo(screen, list->viewport()->mapTo(list, list->moreButtonRect(1).bottomRight())));
    return screen;
});
GALLERY_SCREEN("contacts-management-empty", QSize(420, 860), [] { return new ContactsManagementScreen({}); });
