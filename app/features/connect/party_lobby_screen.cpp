/*
 * Shows a party's lobby and turns taps into calls on the controller, which holds the party's
 * state. The constructor builds the fixed widgets once; afterwards each changed() signal runs
 * render(), which updates them, switches between spinner, action row and search notice, and makes
 * the avatars anew. The first show starts the controller unless showPreview() came before it. The
 * controller's other signals lead to the navigator or the scaffold messenger. Methods that wait
 * for a dialog or a sheet are coroutines and hold a QPointer to the screen, which may be gone when
 * the answer arrives.
 */
#include "app/features/connect/party_lobby_screen.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/party_glyphs.h"
#include "app/features/connect/party_invite_sheet.h"
#include "app/features/connect/party_leave_dialog.h"
#include "app/features/connect/party_lobby_style.h"
#include "app/features/connect/party_member_avatar.h"
#include "app/features/connect/party_member_sheet.h"
#include "app/features/connect/party_sheet_button.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/round_icon_button.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The people icon and "3 of 4" on a rounded card.
class LobbyContextCard : public QWidget {
public:
    // Takes over the count label, which the screen creates and keeps a pointer to, so render() can
    // change the text without knowing the card.
    LobbyContextCard(const PartyLobbyStyle& style, QLabel* count, QWidget* parent)
        : QWidget(parent)
        , m_style(style)
    {
        setFixedHeight(44);
        auto* layout = new QHBoxLayout(this);
        // The icon painted below ends at 14 + 22 = 36, so a left margin of 44 leaves 8 pixels
        // before the text. The icon is not in the layout: moving it means changing this margin
        // too.
        layout->setContentsMargins(44, 0, 16, 0);
        count->setParent(this);
        count->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        layout->addWidget(count);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.cardBorder, 1));
        painter.setBrush(m_style.cardFill);
        // The half-pixel inset puts the 1-pixel border's centre line in the middle of the edge
        // pixels; without it half of the line would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_style.cardRadius, m_style.cardRadius);
        MaterialIcons::paint(painter, QRectF(14, 11, 22, 22), MaterialIcon::people_outline, m_style.cardText.color);
    }

private:
    PartyLobbyStyle m_style;
};

} // namespace

// The parameters have been moved from by the time the controller is made, hence this->intent and
// this->partyId. This relies on both members being declared before m_controller, since members are
// initialised in order of declaration.
PartyLobbyScreen::PartyLobbyScreen(QString intent, std::optional<QString> partyId, QWidget* parent)
    : QWidget(parent)
    , intent(std::move(intent))
    , partyId(std::move(partyId))
    , m_controller(new PartyLobbyController(this->intent, this->partyId, this))
{
    const PartyLobbyStyle style = PartyLobbyStyle::current();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    // The spinner and the body share the root layout. render() shows one and hides the other, and
    // a hidden widget takes no room.
    m_loading = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new CircularProgressIndicator(style.accent, 4.0, 36.0, m_loading), 0, Qt::AlignCenter);
    root->addWidget(m_loading);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(style.sidePadding, 12, style.sidePadding, 24);
    body->setSpacing(16);
    root->addWidget(m_body);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* back = new RoundIconButton(
        MaterialIcon::arrow_back, 24, 44, style.icon, [this] { leaveParty(); }, m_body);
    back->setAccessibleName(QStringLiteral("Back"));
    header->addWidget(back);
    m_title = partyLabel(m_controller->title(), style.title, m_body);
    // partyLabel() centres and wraps; the title has to sit beside the arrow on one line instead.
    m_title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_title->setWordWrap(false);
    header->addWidget(m_title, 1);
    body->addLayout(header);

    m_count = partyLabel(QString(), style.cardText, m_body);
    body->addWidget(new LobbyContextCard(style, m_count, m_body));

    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* centre = new QWidget;
    centre->setAutoFillBackground(false);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 24, 0, 24);
    // This stretch and the one after the empty state keep the content in the middle while it is
    // shorter than the viewport, which setWidgetResizable(true) lets it fill. Once the members
    // need more height, the stretches shrink to nothing and the area scrolls.
    centreLayout->addStretch();
    m_grid = new PartyMemberGrid(style.gridSpacing, centre);
    centreLayout->addWidget(m_grid);
    m_emptyState = new QWidget(centre);
    auto* emptyLayout = new QVBoxLayout(m_emptyState);
    auto* emptyIcon = plainLabel(m_emptyState);
    QPixmap groupAdd(56, 56);
    // A new pixmap's pixels are undefined, so it is cleared before the glyph is drawn. The block
    // below ends the painter before the label takes the pixmap.
    groupAdd.fill(Qt::transparent);
    {
        QPainter painter(&groupAdd);
        paintPartyGlyph(painter, QRectF(0, 0, 56, 56), PartyGlyph::groupAdd, style.emptyStateText.color);
    }
    emptyIcon->setPixmap(groupAdd);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(
        partyLabel(QStringLiteral("Invite friends to join your party"), style.emptyStateText, m_emptyState));
    centreLayout->addWidget(m_emptyState);
    centreLayout->addStretch();
    setClearScrollContent(m_scroll, centre);
    body->addWidget(m_scroll, 1);

    // Shares the bottom of the body with m_actions; render() shows one of the two, depending on
    // whether the party is searching.
    m_searching = new QWidget(m_body);
    auto* searchingLayout = new QVBoxLayout(m_searching);
    searchingLayout->setSpacing(6);
    searchingLayout->addWidget(new CircularProgressIndicator(style.accent, 2.5, 24.0, m_searching), 0, Qt::AlignCenter);
    searchingLayout->addWidget(
        partyLabel(QStringLiteral("Searching for another group..."), style.searchingTitle, m_searching));
    searchingLayout->addWidget(
        partyLabel(QStringLiteral("You can still talk with your party"), style.searchingNote, m_searching));
    body->addWidget(m_searching);

    m_actions = new QWidget(m_body);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    // Made without a look: render() sets its icon and colours, which depend on whether the user is
    // muted.
    m_microphone = new PartySheetButton(QString(), {}, m_actions);
    m_microphone->setFixedSize(style.actionHeight, style.actionHeight);
    m_microphone->setAccessibleName(QStringLiteral("Microphone"));
    // The returned task is dropped on purpose of a plain click handler: a QCoro task starts at
    // once and runs on without anyone awaiting it.
    connect(m_microphone, &QAbstractButton::clicked, this, [this] { m_controller->toggleMicrophone(); });
    actions->addWidget(m_microphone);
    // Width and height are both actionHeight and the radius is half of that, so 52 by 52 with
    // radius 26 gives a circle.
    m_invite = new PartySheetButton(QString(),
        { .label = style.rowText,
            .fill = style.micFill,
            .height = double(style.actionHeight),
            .radius = style.actionHeight / 2.0,
            .icon = [](QPainter& painter, const QRectF& r,
                        const QColor& color) { paintPartyGlyph(painter, r, PartyGlyph::personAdd, color); } },
        m_actions);
    m_invite->setFixedSize(style.actionHeight, style.actionHeight);
    m_invite->setAccessibleName(QStringLiteral("Invite"));
    connect(m_invite, &QAbstractButton::clicked, this, &PartyLobbyScreen::showInviteSheet);
    actions->addWidget(m_invite);
    // The disabled colours equal the enabled ones, so the button does not change colour when it is
    // disabled.
    m_start = new FilledButton(
        QStringLiteral("Start Matchmaking"), [this] { m_controller->startMatchmaking(); },
        FilledButton::Style { .fill = style.accent,
            .disabledFill = style.accent,
            .foreground = style.onAccent,
            .disabledForeground = style.onAccent,
            .height = double(style.actionHeight),
            .radius = style.actionHeight / 2.0,
            .loaderColor = style.onAccent,
            .label = style.startLabel,
            .fullWidth = true },
        m_actions);
    actions->addWidget(m_start, 1);
    m_waiting = partyLabel(QStringLiteral("Waiting for the leader to start..."), style.waitingText, m_actions);
    actions->addWidget(m_waiting, 1);
    body->addWidget(m_actions);

    connect(m_controller, &PartyLobbyController::changed, this, &PartyLobbyScreen::render);
    connect(m_controller, &PartyLobbyController::closeRequested, this, &PartyLobbyScreen::close);
    connect(m_controller, &PartyLobbyController::snackBar, this, &PartyLobbyScreen::showSnackBar);
    connect(m_controller, &PartyLobbyController::matched, this, &PartyLobbyScreen::openWaitingScreen);
    // Nothing has been loaded yet and the controller begins with isLoading() true, so this first
    // pass shows the spinner.
    render();
}

// The controller is a child and is deleted only later, in the base class destructor. Stopping it
// here means that whatever it still signals meets a complete screen.
PartyLobbyScreen::~PartyLobbyScreen()
{
    m_controller->stop();
}

void PartyLobbyScreen::showPreview(const PartyLobbyController::Preview& preview)
{
    // Set before the first show, this keeps showEvent() from calling start() and so from reaching
    // the backend. A preview therefore has to be given before the screen is shown.
    m_started = true;
    m_controller->showPreview(preview);
}

// Qt sends a show event each time the screen reappears, not just the first time. m_started keeps a
// second one from creating or joining a party again.
void PartyLobbyScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_controller->start();
    }
}

void PartyLobbyScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const PartyLobbyStyle style = PartyLobbyStyle::current();
    painter.fillRect(rect(), style.page);
    if (TalvioTheme::isDark()) {
        // A soft magenta glow from above the members, fading out before the bottom actions.
        QRadialGradient glow(QPointF(width() / 2.0, height() * 0.38), std::max(width(), height()) * 0.6);
        // On a 400 by 800 screen the centre is (200, 304) and the radius 800 * 0.6 = 480, so
        // straight down the glow has faded out at y = 784.
        glow.setColorAt(0, style.glow);
        glow.setColorAt(1, Qt::transparent);
        painter.fillRect(rect(), glow);
        // Drawn last, so that it darkens the glow as well as the page.
        painter.fillRect(rect(), style.darkVeil);
    }
}

QList<PartyMemberAvatar*> PartyLobbyScreen::memberAvatars() const
{
    // Reads the widgets left by the last renderMembers(). The next one deletes them, so the
    // pointers must not be kept across a change.
    return m_grid->findChildren<PartyMemberAvatar*>(Qt::FindDirectChildrenOnly);
}

QList<PartyEmptyAvatar*> PartyLobbyScreen::emptyAvatars() const
{
    return m_grid->findChildren<PartyEmptyAvatar*>(Qt::FindDirectChildrenOnly);
}

QWidget* PartyLobbyScreen::inviteButton() const
{
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false while the screen or the action row is not showing. During a search the button can thus
    // still be returned.
    return m_invite->isHidden() ? nullptr : m_invite;
}

QWidget* PartyLobbyScreen::microphoneButton() const
{
    return m_microphone->isHidden() ? nullptr : m_microphone;
}

QString PartyLobbyScreen::countText() const
{
    return m_count->text();
}

// The order of the tests matters: the spinner replaces the whole body and a search replaces the
// action row, so a leader who is searching gives "searching", not "leader".
QString PartyLobbyScreen::actionsView() const
{
    if (m_controller->isLoading())
        return QStringLiteral("loading");
    if (m_controller->isSearching())
        return QStringLiteral("searching");
    return m_controller->isLeader() ? QStringLiteral("leader") : QStringLiteral("waiting");
}

bool PartyLobbyScreen::showsEmptyState() const
{
    return !m_emptyState->isHidden();
}

// Derives the view from the controller's present state alone, so it may run at any time and any
// number of times.
void PartyLobbyScreen::render()
{
    const PartyLobbyStyle style = PartyLobbyStyle::current();
    const PartyLobbyController& c = *m_controller;
    m_loading->setVisible(c.isLoading());
    m_body->setVisible(!c.isLoading());
    m_count->setText(QStringLiteral("%1 of %2").arg(c.members().size()).arg(c.maxPartySize()));
    renderMembers();

    m_searching->setVisible(c.isSearching());
    m_actions->setVisible(!c.isSearching());
    m_microphone->setVisible(c.hasMicrophone());
    const bool selfMuted = c.isSelfMuted();
    // The icon function runs later, at paint time, so it captures selfMuted by value.
    m_microphone->setLook({ .label = style.rowText.withColor(selfMuted ? style.micMuted : style.icon),
        .fill = selfMuted ? style.micMutedFill : style.micFill,
        .height = double(style.actionHeight),
        .radius = style.actionHeight / 2.0,
        .icon = [selfMuted](QPainter& painter, const QRectF& r, const QColor& color) {
            if (selfMuted)
                paintPartyGlyph(painter, r, PartyGlyph::micOff, color);
            else
                MaterialIcons::paint(painter, r, MaterialIcon::mic, color);
        } });
    m_invite->setVisible(c.canInvite());
    // Leading counts only once there is a party to start. The start button and the waiting text
    // use opposite conditions, so exactly one of them is set visible.
    const bool leads = c.isLeader() && c.partyId().has_value();
    m_start->setVisible(leads);
    m_start->setLoading(c.isStarting());
    m_waiting->setVisible(!leads);
    // The page and its glow are painted by paintEvent() from the current style, so they are
    // repainted as well.
    update();
}

void PartyLobbyScreen::renderMembers()
{
    const PartyLobbyStyle style = PartyLobbyStyle::current();
    const PartyLobbyController& c = *m_controller;
    // Deleted at once rather than with deleteLater(), under which the old avatars would still be
    // children of the grid and be counted by memberAvatars() beside the new ones.
    qDeleteAll(m_grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    m_emptyState->setVisible(c.members().isEmpty());
    m_grid->setVisible(!c.members().isEmpty());
    // An empty party shows the invitation text alone, without empty places, even if freeSlots() is
    // above zero.
    if (c.members().isEmpty())
        return;
    // With no leader found, comparing the empty optional with i is false for each member, so
    // nobody gets the star.
    const std::optional<int> leader = c.leaderIndex();
    for (int i = 0; i < c.members().size(); ++i) {
        const PartyMember& member = c.members()[i];
        auto* avatar = new PartyMemberAvatar({ .label = c.isOwn(member) ? QStringLiteral("You") : member.displayName,
                                                 .own = c.isOwn(member),
                                                 .live = c.liveIds().contains(member.userId),
                                                 .muted = c.mutedIds().contains(member.userId),
                                                 .leader = leader == i,
                                                 .pictureUrl = member.avatarUrl.value_or(QString()) },
            style, m_grid);
        // The callback keeps the position in the list, not the member; showMemberOptions() checks
        // it again when it is used.
        if (c.canMute(member))
            avatar->setOnLongPress([this, i] { showMemberOptions(i); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        avatar->show();
    }
    // With a limit of 4 and 3 members this adds one empty place, which opens the invite sheet.
    for (int i = 0; i < c.freeSlots(); ++i)
        (new PartyEmptyAvatar(
             style, [this] { showInviteSheet(); }, m_grid))
            ->show();
    // The number of children has changed, so the surrounding layout is told to ask for the grid's
    // size again.
    m_grid->updateGeometry();
}

// Asks only if someone is affected; with LeaveQuestion::none it goes straight to the controller.
// Nothing may touch the screen after the last await, because leaving closes the lobby.
QCoro::Task<> PartyLobbyScreen::leaveParty()
{
    QPointer<PartyLobbyScreen> self(this);
    const PartyLobbyController::LeaveQuestion question = m_controller->leaveQuestion();
    if (question != PartyLobbyController::LeaveQuestion::none) {
        const bool confirmed
            = co_await PartyLeaveDialog::ask(this, question == PartyLobbyController::LeaveQuestion::disband);
        if (!self || !confirmed)
            co_return;
    }
    co_await m_controller->leave();
}

void PartyLobbyScreen::showInviteSheet()
{
    const PartyLobbyController& c = *m_controller;
    Navigator* navigator = Navigator::of(this);
    if (!c.partyId() || !navigator)
        return;
    // The sheet can report an invitation after the lobby has gone, so its callback goes through
    // this guarded pointer.
    QPointer<PartyLobbyScreen> self(this);
    auto* sheet = new PartyInviteSheet({ .token = c.token(),
        .partyId = *c.partyId(),
        .shareCode = c.shareCode(),
        .alreadyInvited = c.invitedIds(),
        .onInvited = [self](const QString& userId) {
            if (self)
                self->m_controller->addInvited(userId);
        } });
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    navigator->pushPopup(sheet, options);
}

void PartyLobbyScreen::showMemberOptions(int index)
{
    const PartyLobbyController& c = *m_controller;
    // The index dates from the last render or from an outside caller, so both its range and the
    // right to mute are checked against the present list.
    if (index < 0 || index >= c.members().size() || !c.canMute(c.members()[index]))
        return;
    const PartyMember member = c.members()[index];
    askAndToggleMute(member.userId, member.displayName, c.mutedIds().contains(member.userId));
}

// The strings are taken by value because the coroutine outlives its caller: it is suspended while
// the sheet is open, when references to the caller's member would dangle.
QCoro::Task<> PartyLobbyScreen::askAndToggleMute(QString memberUserId, QString name, bool muted)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<PartyLobbyScreen> self(this);
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    const QVariant chosen = co_await navigator->pushPopup(new PartyMemberSheet(name, muted), options);
    // An invalid value means the sheet closed without a choice. It must be told apart from a valid
    // false, which means unmute.
    if (!self || !chosen.isValid())
        co_return;
    // What the tapped row said, whatever a status poll has learnt while the sheet was open.
    co_await m_controller->toggleMuteMember(memberUserId, chosen.toBool());
}

// Pops from the top until it meets a route that is not a popup. The comparison with this keeps the
// lobby itself from being popped should it be shown as one.
void PartyLobbyScreen::closeSheets()
{
    Navigator* navigator = Navigator::of(this);
    while (navigator && navigator->topRoute() && navigator->topRoute()->isPopup()
        && navigator->topRoute()->widget() != this)
        navigator->pop();
}

// Hides QWidget::close(), which is not virtual: a call through a QWidget pointer does not come
// here and leaves the navigator's routes alone.
void PartyLobbyScreen::close()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // A sheet or dialog still open over the lobby goes first.
    closeSheets();
    // If another screen is on top, pop() would remove that one instead of the lobby.
    if (navigator->currentScreen() != this)
        return;
    // Opened after sign-in, the lobby may be the only screen: the shell takes its place.
    if (navigator->canPop())
        navigator->pop();
    else if (QWidget* shell = navigator->buildRoute({ QString::fromLatin1(AppNavigator::kChatHomeRoute), {} }))
        navigator->pushReplacement(shell, { QString::fromLatin1(AppNavigator::kChatHomeRoute), {} });
}

void PartyLobbyScreen::openWaitingScreen(const MatchmakingWaitingOptions& options)
{
    Navigator* navigator = Navigator::of(this);
    // pushReplacement() acts on the top of the stack, so with another screen there it would
    // replace the wrong one.
    if (!navigator || navigator->currentScreen() != this)
        return;
    // The waiting screen takes the lobby's place, not that of a sheet or dialog over it.
    closeSheets();
    navigator->pushReplacement(new MatchmakingWaitingScreen(options));
}

void PartyLobbyScreen::showSnackBar(const QString& message, qint64 durationMs)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    // Without a messenger above the screen the message is dropped.
    if (!messenger)
        return;
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = durationMs;
    messenger->showSnackBar(snackBar);
}
