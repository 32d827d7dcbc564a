/*
 * Shows the party invites on one of three stacked pages and leaves loading and joining to its
 * PartyInvitesController. Control goes round in a loop: a card or a pull calls the controller, the
 * controller emits changed(), and render() picks the page and builds the cards anew from the
 * controller's items. A successful join comes back as openLobby(), which pushes the lobby screen.
 * Both the public constructor and preview() go through the private constructor, whose flag decides
 * whether the backend is asked. m_refreshing lasts across renders, so the pull indicator stays
 * until its own load has ended.
 */
#include "app/features/social/inbox/party_invites_screen.h"

#include "app/core/design/radial_glow.h"
#include "app/core/navigation/app_navigator.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/social/dm_glyphs.h"
#include "app/features/social/inbox/dm_inbox_style.h"
#include "app/features/social/inbox/party_invite_card.h"
#include "app/features/social/inbox/party_invites_controller.h"
#include "app/features/social/pull_to_refresh.h"
#include "app/widgets/centered_title_bar.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kInvitesEmptyIcon = 64;

QLabel* invitesLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // The palette is changed as a copy and set back, since the label hands out its own only for
    // reading.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// The celebration mark over the empty state.
class InvitesEmptyIcon : public QWidget {
public:
    explicit InvitesEmptyIcon(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(kInvitesEmptyIcon, kInvitesEmptyIcon);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The style is fetched at each paint, so the mark takes the colour that is current then.
        paintDmGlyph(painter, rect(), DmGlyph::celebration, DmInboxStyle::current().emptyIcon);
    }
};

} // namespace

PartyInvitesScreen::PartyInvitesScreen(QWidget* parent)
    : PartyInvitesScreen(true)
{
    // The private constructor builds the widget without a parent, so the parent is set afterwards,
    // when the first load has already been started.
    setParent(parent);
}

PartyInvitesScreen::PartyInvitesScreen(bool live)
    : QWidget(nullptr)
    , m_controller(new PartyInvitesController(this))
{
    setObjectName(QStringLiteral("partyInvitesScreen"));
    const DmInboxStyle s = DmInboxStyle::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CenteredTitleBar(QStringLiteral("Party Invites"), s.title, s.icon, this));

    // The order of the addWidget() calls below fixes the page numbers that render() and page()
    // use: loading 0, the cards 1, the empty state 2.
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    auto* loading = new QWidget(m_pages);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new CircularProgressIndicator(s.accent, 4.0, 36.0, loading), 0, Qt::AlignCenter);
    m_pages->addWidget(loading);

    m_scroll = new QScrollArea(m_pages);
    m_list = new QWidget;
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(s.sideMargin, 8, s.sideMargin, s.sideMargin);
    m_listColumn->setSpacing(s.inviteGap);
    // The stretch stays the last item and pushes a short list of cards to the top. It has no
    // widget, so cards() passes over it.
    m_listColumn->addStretch(1);
    setClearScrollContent(m_scroll, m_list);
    m_pull = new PullToRefresh(m_scroll, s.pullThreshold, s.accent);
    m_pages->addWidget(m_scroll);

    auto* empty = new QWidget(m_pages);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(32, 0, 32, 0);
    // One part of the free height above and two below put the text a third of the way down: with
    // 300 pixels to spare, 100 go above it.
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new InvitesEmptyIcon(empty), 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(16);
    emptyColumn->addWidget(invitesLabel(QStringLiteral("No party invites yet"), s.emptyTitle, empty));
    emptyColumn->addSpacing(8);
    emptyColumn->addWidget(invitesLabel(
        QStringLiteral("When someone invites you to a group video room, it will appear here."), s.emptyLine, empty));
    emptyColumn->addStretch(2);
    m_pages->addWidget(empty);

    // Connected before start(), because a load that ends without waiting would emit changed()
    // inside that call.
    connect(m_controller, &PartyInvitesController::changed, this, &PartyInvitesScreen::render);
    connect(m_controller, &PartyInvitesController::openLobby, this, &PartyInvitesScreen::openLobby);
    connect(m_pull, &PullToRefresh::triggered, this, &PartyInvitesScreen::onPull);
    // The controller begins in its loading state, so this first call shows page 0.
    render();
    if (live)
        m_controller->start();
}

PartyInvitesScreen::~PartyInvitesScreen() = default;

PartyInvitesScreen* PartyInvitesScreen::preview()
{
    // Has no parent and belongs to the caller. It stays on the loading page until its controller
    // is given items through showLoaded().
    return new PartyInvitesScreen(false);
}

QList<QWidget*> PartyInvitesScreen::cards() const
{
    // Builds a list of its own, so render() can take widgets out of the layout while it walks
    // through the result.
    QList<QWidget*> found;
    for (int i = 0; i < m_listColumn->count(); ++i) {
        if (QWidget* widget = m_listColumn->itemAt(i)->widget())
            found << widget;
    }
    return found;
}

int PartyInvitesScreen::page() const
{
    return m_pages->currentIndex();
}

void PartyInvitesScreen::render()
{
    const PartyInvitesController& c = *m_controller;
    // Loading comes before emptiness: a list that is empty because nothing has arrived yet must
    // not show the empty state.
    m_pages->setCurrentIndex(c.isLoading() ? 0 : c.items().isEmpty() ? 2 : 1);
    m_pull->setRefreshing(m_refreshing);
    // Cards are few; they are made again on each change.
    for (QWidget* card : cards()) {
        // Taken out of the layout at once, so the next cards() does not find it, but deleted
        // later: a click on Join can lead back here through changed() while that card's callback
        // is still running.
        m_listColumn->removeWidget(card);
        card->deleteLater();
    }
    int at = 0;
    for (const PartyInviteItem& item : c.items()) {
        // The callback keeps its own copy of the item, because the controller's list may be
        // replaced while the card is on show.
        auto* card = new PartyInviteCard(
            item, c.isJoining(item.partyId), [this, item] { m_controller->join(item); }, m_list);
        // Counting up from 0 keeps the controller's order and leaves the stretch behind the last
        // card.
        m_listColumn->insertWidget(at++, card);
    }
}

void PartyInvitesScreen::onPull()
{
    QPointer<PartyInvitesScreen> self(this);
    // Set before the load starts, since a render() during the load passes this flag on to the
    // indicator and would otherwise switch it off.
    m_refreshing = true;
    m_pull->setRefreshing(true);
    // The screen is passed as a parameter and not captured: a coroutine keeps its parameters in
    // its frame, while captures would go with the temporary lambda at its first wait.
    [](QPointer<PartyInvitesScreen> screen) -> QCoro::Task<> {
        // loadInvites() catches standard exceptions itself, so a failed refresh also comes back
        // here and ends the indicator.
        co_await screen->m_controller->loadInvites();
        if (!screen)
            co_return;
        screen->m_refreshing = false;
        screen->m_pull->setRefreshing(false);
    }(self);
}

void PartyInvitesScreen::openLobby(const QString& intent, const QString& partyId)
{
    appNavigator().push(this, new PartyLobbyScreen(intent, partyId));
}

void PartyInvitesScreen::paintEvent(QPaintEvent*)
{
    const DmInboxStyle s = DmInboxStyle::current();
    QPainter painter(this);
    // The page colour goes first and the glow over it; in the other order the fill would cover the
    // glow.
    painter.fillRect(rect(), s.page);
    RadialGlow::paint(painter, size());
}
