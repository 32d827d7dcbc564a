/*
 * Shows the party lobby, the join-by-code screen and the invite sheet in fixed states. Sample
 * members come from galleryParty, and the lobby and join screens receive their state through
 * showPreview instead of a running party. Live, muted and already-invited people are given as ids,
 * which must match the ids in the member or friend lists to mark anyone. InviteSheetBackdrop
 * stands in for the lobby behind the invite sheet, and the leave question opens over a real lobby
 * in a Navigator.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_photos.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/features/connect/party_invite_sheet.h"
#include "app/features/connect/party_join_by_code_screen.h"
#include "app/features/connect/party_leave_dialog.h"
#include "app/features/connect/party_lobby_screen.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// Returns the first count people, so the order of the list decides who appears: 3 gives me, Ruth
// and Samuel. The list holds four, and a larger count still gives four.
QList<PartyMember> galleryParty(int count)
{
    // Samuel has no photo: his avatar shows his initial.
    const QList<PartyMember> all { { "me", "Me", galleryPhoto("partner-me") },
        { "user-ruth", "Ruth Okafor", galleryPhoto("partner-ruth") }, { "user-samuel", "Samuel", std::nullopt },
        { "user-lydia", "Lydia Marchetti-Brown", galleryPhoto("partner-lydia") } };
    return all.mid(0, count);
}

PartyLobbyScreen* galleryLobby(const QString& intent, const PartyLobbyController::Preview& preview)
{
    auto* screen = new PartyLobbyScreen(intent);
    screen->showPreview(preview);
    return screen;
}

PartyLobbyScreen* memberLobby()
{
    QList<PartyMember> members = galleryParty(4);
    // Moves the user from first to third place, giving Ruth, Samuel, me, Lydia, so the member's
    // view does not open with the user in front. isLeader is left unset for the same reason.
    members.move(0, 2);
    return galleryLobby("emotional_support",
        { .userId = "me", .partyId = "party-1", .members = members, .liveIds = { "me", "user-ruth" } });
}

// The invite sheet on the lower 70 % of a page under the barrier, as the lobby opens it.
class InviteSheetBackdrop : public QWidget {
public:
    explicit InviteSheetBackdrop(bool shareTab)
        : m_sheet(new PartyInviteSheet(
            { .token = "gallery", .partyId = "party-1", .shareCode = "K7Q2MX", .alreadyInvited = { "friend-jonah" } },
            this))
    {
        // friend-jonah is also in alreadyInvited above, so the list shows one invited friend among
        // others who can still be invited; the two ids must stay equal.
        m_sheet->showFriends({ { "friend-maya", "Maya", "Lee", galleryPhoto("partner-maya") },
            { "friend-jonah", "Jonah", "", galleryPhoto("partner-jonah") },
            { "friend-ruth", "Ruth", "Okafor", galleryPhoto("partner-ruth") },
            { "friend-eli", "Eli", "Mensah", std::nullopt } });
        if (shareTab)
            m_sheet->showTab(PartyInviteSheet::Tab::shareLink);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), TalvioTheme::scaffoldBg());
        // The barrier goes over the page colour, so this second fill has to come after the first
        // to dim it.
        painter.fillRect(rect(), argb(AppColors::barrier));
    }
    void resizeEvent(QResizeEvent*) override
    {
        // The local height hides the method of that name, hence this->height(). The top is the
        // widget's height minus the sheet's, so the sheet meets the lower edge however the
        // fraction is cut to whole pixels: at 0.7 of 860 it is 602 tall and starts at 258.
        const int height = int(this->height() * PartyInviteSheet::kInitialFraction);
        m_sheet->setGeometry(0, this->height() - height, width(), height);
    }

private:
    PartyInviteSheet* m_sheet;
};

} // namespace

// The lobby as its leader sees it (one voice live, one muted by the leader), as a member (and
// asked before leaving), while the party searches, and after a failed creation; the join screen
// asking and failing; the invite sheet's two tabs.
GALLERY_SCREEN("party-lobby-leader", QSize(420, 860), [] {
    return galleryLobby("make_friends",
        { .userId = "me",
            .partyId = "party-1",
            .shareCode = "K7Q2MX",
            .isLeader = true,
            .members = galleryParty(3),
            .liveIds = { "user-ruth" },
            .mutedIds = { "user-samuel" } });
});
GALLERY_SCREEN("party-lobby-member", QSize(420, 860), [] { return memberLobby(); });
// The member's question before leaving, over the lobby it blurs.
GALLERY_SCREEN("party-lobby-leave-question", QSize(420, 860), [] {
    auto* navigator = new Navigator;
    // Sized before the push, because the dialog is opened right here and the lobby it blurs should
    // already have its final size.
    navigator->resize(420, 860);
    PartyLobbyScreen* lobby = memberLobby();
    navigator->push(lobby);
    PartyLeaveDialog::ask(lobby, false);
    return navigator;
});
GALLERY_SCREEN("party-lobby-searching", QSize(420, 860), [] {
    return galleryLobby("bible_study",
        { .userId = "me", .partyId = "party-1", .isLeader = true, .isSearching = true, .members = galleryParty(4) });
});
// Only the user id is set: with no party id and no members, the lobby is in the state a failed
// creation leaves.
GALLERY_SCREEN(
    "party-lobby-no-party", QSize(420, 860), [] { return galleryLobby("make_friends", { .userId = "me" }); });
GALLERY_SCREEN("party-join-confirm", QSize(420, 860), [] {
    auto* screen = new PartyJoinByCodeScreen("K7Q2MX");
    screen->showPreview(PartyJoinByCodeController::Phase::confirming, "bible_study");
    return screen;
});
GALLERY_SCREEN("party-join-error", QSize(420, 860), [] {
    auto* screen = new PartyJoinByCodeScreen("K7Q2MX");
    screen->showPreview(PartyJoinByCodeController::Phase::failed, "make_friends", "Party not found or has expired.");
    return screen;
});
GALLERY_SCREEN("party-invite-friends", QSize(420, 860), [] { return new InviteSheetBackdrop(false); });
GALLERY_SCREEN("party-invite-link", QSize(420, 860), [] { return new InviteSheetBackdrop(true); });
