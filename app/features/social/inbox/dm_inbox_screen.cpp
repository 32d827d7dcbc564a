/*
 * Builds the inbox's widgets around a controller that holds the state. Clicks, keys and typing go
 * to the controller, and its changed signal comes back to render(), which rewrites the widgets
 * from the controller's current state. Sheets, dialogs and pushed screens run as coroutines that
 * wait for an answer and check through a QPointer that the screen still lives before acting on it.
 * The constructor builds the widgets, connects them, renders once and only then, for a live inbox,
 * starts the controller. The first show plays an entry that fades and moves the content.
 */
#include "app/features/social/inbox/dm_inbox_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/social/confirm_dialog.h"
#include "app/features/social/contact_entry.h"
#include "app/features/social/contacts/contacts_management_screen.h"
#include "app/features/social/dm_action_snack_bar.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/inbox/dm_compose_flow.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_list_model.h"
#include "app/features/social/inbox/dm_inbox_list_view.h"
#include "app/features/social/inbox/dm_inbox_search_bar.h"
#include "app/features/social/inbox/dm_inbox_sheet.h"
#include "app/features/social/inbox/dm_inbox_style.h"
#include "app/features/social/pull_to_refresh.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

// How far below its place the content starts its entry, as a share of its height.
constexpr double kInboxEntryRise = 0.12;

QLabel* inboxTitle(const DmInboxStyle& s, QWidget* parent)
{
    auto* title = plainLabel(QStringLiteral("Messages"), parent);
    title->setObjectName(QStringLiteral("dmInboxTitle"));
    title->setFont(s.title.font());
    // palette() gives a const reference, so the colour is changed on a copy and the whole palette
    // set back.
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, s.title.color);
    title->setPalette(palette);
    return title;
}

QPushButton* inboxFilterChip(const DmInboxStyle& s, QWidget* parent)
{
    auto* chip = new QPushButton(parent);
    chip->setObjectName(QStringLiteral("dmInboxFilterChip"));
    chip->setFont(s.filterChip.font());
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(32);
    // Right to left puts the button's icon after its text, so the arrow stands at the chip's right
    // end.
    chip->setLayoutDirection(Qt::RightToLeft);
    // 36 by 36 pixels at a ratio of 2 make an 18 by 18 arrow that stays sharp on dense screens;
    // with the ratio set, the painter below works in the 18 by 18 units.
    QPixmap arrow(QSize(18, 18) * 2);
    arrow.setDevicePixelRatio(2);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
    MaterialIcons::paint(painter, QRectF(0, 0, 18, 18), MaterialIcon::expand_more, s.filterChip.color);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    chip->setIcon(QIcon(arrow));
    chip->setIconSize(QSize(18, 18));
    // The radius is half of the fixed height of 32, which rounds the ends fully; change both
    // together.
    chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                       "border-radius: 16px; padding: 0 8px 0 12px; }")
                            .arg(cssColor(s.filterChip.color), cssColor(s.filterChipFill), cssColor(s.chipBorder)));
    return chip;
}

DmIconButton* inboxBarButton(
    const DmInboxStyle& s, DmIconButton::Icon icon, const char* name, const QString& tip, QWidget* parent)
{
    auto* button = new DmIconButton(icon, 40, 22, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setColor(s.icon);
    return button;
}

} // namespace

// The live inbox. The other constructor runs with no parent, so the widgets are built and the
// controller started before setParent() places the screen. Nothing in there can find a navigator
// or messenger by looking up through the parents.
DMInboxScreen::DMInboxScreen(QVariantList contacts, bool isStandalone, QWidget* parent)
    : DMInboxScreen(std::move(contacts), isStandalone, true)
{
    setParent(parent);
}

// The contact list is needed twice. The member copies it first, because contacts is declared
// before m_controller, and only then is the parameter moved into the controller; the order of the
// declarations in the class matters here.
DMInboxScreen::DMInboxScreen(QVariantList contactList, bool standalone, bool live)
    : QWidget(nullptr)
    , contacts(contactList)
    , isStandalone(standalone)
    , m_controller(new DMInboxController(std::move(contactList), this))
    , m_model(new DmInboxListModel(this))
{
    setObjectName(QStringLiteral("dmInboxScreen"));
    const DmInboxStyle s = DmInboxStyle::current();
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar is made as a child of m_content, so that must exist by now. Its new-message button
    // uses m_compose, which is set further down; that works because it is read only on a click.
    column->addWidget(buildTopBar());
    m_searchBar = new DmInboxSearchBar(m_content);
    m_searchBar->hide();
    column->addWidget(m_searchBar);
    m_refreshError = new QLabel(m_content);
    m_refreshError->setObjectName(QStringLiteral("dmInboxRefreshError"));
    m_refreshError->setTextFormat(Qt::PlainText);
    m_refreshError->setWordWrap(true);
    m_refreshError->setFont(s.preview.font());
    // The second arg() fills both places marked %2, so the left and right padding stay equal.
    m_refreshError->setStyleSheet(
        QStringLiteral("color: %1; padding: 4px %2px 4px %2px;").arg(cssColor(s.danger)).arg(s.sideMargin + 4));
    m_refreshError->hide();
    column->addWidget(m_refreshError);
    m_compose = new DmComposeFlow(this, m_controller);

    m_list = new DmInboxListView(m_model, m_content);
    // The handler's answer tells the list whether the controller used the key.
    m_list->setKeyHandler([this](int key) { return m_controller->handleKey(key); });
    // Opened on its own (Ctrl+F), the focus the inbox takes is its list's, so the arrows and Return
    // act at once.
    if (isStandalone)
        setFocusProxy(m_list);
    auto* card = TalvioTheme::glassCard(m_list, QMargins(0, 8, 0, 8), QMargins(), s.cardRadius);
    card->setParent(m_content);
    m_card = card;
    auto* cardRow = new QVBoxLayout;
    cardRow->setContentsMargins(s.sideMargin, 4, s.sideMargin, s.sideMargin);
    cardRow->addWidget(card);
    column->addLayout(cardRow, 1);

    // The spinner is a child of the list and in no layout, so render() and layoutContent() centre
    // it by hand.
    m_loading = new CircularProgressIndicator(s.accent, 4.0, 36.0, m_list);
    m_loading->setObjectName(QStringLiteral("dmInboxLoading"));

    connect(m_controller, &DMInboxController::changed, this, &DMInboxScreen::render);
    connect(m_controller, &DMInboxController::openConversation, this,
        [this](const DmConversationArgs& args) { openConversation(args); });
    connect(m_list, &DmInboxListView::rowActivated, m_controller, &DMInboxController::openRow);
    connect(m_list->pullToRefresh(), &PullToRefresh::triggered, this, &DMInboxScreen::onPull);
    connect(m_list, &DmInboxListView::rowMenuRequested, this, [this](int row) { showChannelMenu(row); });
    connect(m_searchBar, &DmInboxSearchBar::queryChanged, m_controller, &DMInboxController::setSearchQuery);
    connect(m_searchBar, &DmInboxSearchBar::contactsRequested, this, [this] { openContacts(); });
    connect(m_compose, &DmComposeFlow::openConversation, this,
        [this](const DmConversationArgs& args) { openConversation(args); });
    // The first render needs the chip, list, spinner and error label, so it comes after all of
    // them are built. It also gives a preview its starting look before any state is put in.
    render();
    if (!live)
        return;
    // The controller is the connection's context, so the link ends with it. The cast gives null
    // when the application object has no GUI, and then the state is not followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, m_controller, [this](Qt::ApplicationState state) {
            m_controller->didChangeAppLifecycleState(appLifecycleStateOf(state));
        });
    }
    m_controller->start();
}

// The controller, the model and the content are Qt children of the screen and are deleted with it.
DMInboxScreen::~DMInboxScreen() = default;

// With live false the constructor stops before it follows the application's state or starts the
// controller, so the state comes only from the calls here. An empty list is shown as a failed
// first load, not as a loaded inbox without rows.
DMInboxScreen* DMInboxScreen::preview(bool isStandalone, QList<DMChannel> channels, const QString& currentUserId)
{
    auto* screen = new DMInboxScreen({}, isStandalone, false);
    if (channels.isEmpty())
        screen->m_controller->showFirstLoadFailed();
    else
        screen->m_controller->showLoaded(std::move(channels), currentUserId);
    return screen;
}

QWidget* DMInboxScreen::buildTopBar()
{
    const DmInboxStyle s = DmInboxStyle::current();
    auto* bar = new QWidget(m_content);
    bar->setFixedHeight(s.barHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(s.sideMargin - 4, 0, s.sideMargin - 4, 0);
    row->setSpacing(4);
    QLabel* title = inboxTitle(s, bar);
    m_filterChip = inboxFilterChip(s, bar);
    connect(m_filterChip, &QPushButton::clicked, this, [this] { showFilterSheet(); });
    m_searchButton = inboxBarButton(s, DmGlyph::search, "dmInboxSearch", QStringLiteral("Search conversations"), bar);
    connect(m_searchButton, &QAbstractButton::clicked, this, &DMInboxScreen::toggleSearch);
    m_friendsButton = inboxBarButton(s, MaterialIcon::people_outline, "dmInboxFriends", QStringLiteral("Friends"), bar);
    connect(m_friendsButton, &QAbstractButton::clicked, this, &DMInboxScreen::openFriends);
    m_newButton = inboxBarButton(s, DmGlyph::pencil, "dmInboxNewMessage", QStringLiteral("New message"), bar);
    connect(m_newButton, &QAbstractButton::clicked, this, [this] { m_compose->start(); });
    if (isStandalone) {
        auto* back = new DmIconButton(MaterialIcon::arrow_back_ios_new, 40, 20, bar);
        back->setObjectName(QStringLiteral("dmInboxBack"));
        back->setColor(s.icon);
        // The navigator is looked up at the click, since the screen has no parent yet while the
        // bar is built.
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop();
        });
        title->setAlignment(Qt::AlignCenter);
        row->addWidget(back);
        row->addWidget(m_filterChip);
        // Standalone, the title takes all the spare width and centres its text in it; embedded, it
        // keeps its own width beside the chip and the stretch pushes the buttons to the right.
        row->addWidget(title, 1);
    } else {
        row->addWidget(m_filterChip);
        row->addSpacing(8);
        row->addWidget(title);
        row->addStretch(1);
    }
    row->addWidget(m_searchButton);
    row->addWidget(m_friendsButton);
    row->addWidget(m_newButton);
    return bar;
}

// Rewrites the widgets from the controller alone, apart from m_pulled, so it can run at any time
// after construction and as often as needed. Each run replaces the model's rows.
void DMInboxScreen::render()
{
    const DMInboxController& c = *m_controller;
    m_filterChip->setText(DmInboxSheet::filterName(c.filter()));
    m_model->setRows(DmInboxListModel::rowsOf(c));
    m_loading->setVisible(c.view() == DMInboxController::View::loading);
    m_loading->move(
        (m_list->width() - m_loading->sizeHint().width()) / 2, (m_list->height() - m_loading->sizeHint().height()) / 2);
    // Only the texts of the channels and contacts views depend on the search: a query that matches
    // nothing says "No conversations found", while an empty query says "No conversations yet".
    const bool searching = !c.searchQuery().isEmpty();
    const QString nothing
        = searching ? QStringLiteral("No conversations found") : QStringLiteral("No conversations yet");
    switch (c.view()) {
    case DMInboxController::View::loading:
        // No texts while loading, as the spinner stands in the middle of the list.
        m_list->setEmptyTexts({}, {});
        break;
    case DMInboxController::View::channels:
        m_list->setEmptyTexts(nothing, QStringLiteral("Pull down to refresh"));
        break;
    case DMInboxController::View::contacts:
        m_list->setEmptyTexts(nothing, {});
        break;
    case DMInboxController::View::empty:
        if (c.loadFailed())
            m_list->setEmptyTexts(
                QStringLiteral("Couldn't load conversations"), QStringLiteral("Pull down to refresh"));
        else
            m_list->setEmptyTexts(
                QStringLiteral("No conversations yet"), QStringLiteral("Start a conversation from your contacts"));
        break;
    }
    // Kept rows with the reason they may be out of date.
    const bool stale = c.refreshError() && c.view() == DMInboxController::View::channels;
    // The error is dereferenced only when stale is true, which includes the check that there is
    // one.
    m_refreshError->setText(stale ? QStringLiteral("Couldn't refresh conversations. ") + *c.refreshError() : QString());
    m_refreshError->setVisible(stale);
    // The pull's indicator shows only for a refresh the user pulled for. Refreshes begun
    // elsewhere, such as after a conversation closes, leave m_pulled false and show nothing; the
    // flag drops at the first render that finds no refresh running.
    if (m_pulled && !c.isRefreshing())
        m_pulled = false;
    m_list->pullToRefresh()->setRefreshing(m_pulled);
    m_list->viewport()->update();
}

// The flag is set before the load, so that a render during the call already sees the pull. The
// render afterwards settles the indicator: it stays while the controller is refreshing and goes if
// no refresh is under way.
void DMInboxScreen::onPull()
{
    m_pulled = true;
    m_controller->loadChannels();
    render();
}

// Pushes the chat and waits until it is closed, then loads the channels again, since reading or
// writing there may have changed their rows. The screen can be destroyed during the wait, so after
// it only self is used to reach the controller.
QCoro::Task<> DMInboxScreen::openConversation(DmConversationArgs args)
{
    QPointer<DMInboxScreen> self(this);
    co_await appNavigator().push(this, new DmChatScreen(std::move(args)));
    if (self)
        self->m_controller->loadChannels();
}

void DMInboxScreen::openFriends()
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("friends_opened_from_inbox"));
    // The push is not awaited, so coming back from the friends does not reload the inbox.
    appNavigator().push(this, new FriendsScreen(0));
}

void DMInboxScreen::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    m_searchBar->setVisible(m_searchOpen);
    m_searchButton->setIcon(m_searchOpen ? DmGlyph::searchOff : DmGlyph::search);
    QLineEdit* field = m_searchBar->field();
    if (m_searchOpen) {
        // Queued, so the field takes the focus only after the click that opened the bar has been
        // fully handled.
        QMetaObject::invokeMethod(field, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    } else {
        // Clearing a field with text already sends an empty query through the search bar's signal,
        // but clearing an empty one sends nothing. The direct call below leaves the query empty in
        // both cases.
        field->clear();
        field->clearFocus();
        m_controller->setSearchQuery({});
    }
    MixpanelAnalyticsService::instance().track(
        QStringLiteral("dm_inbox_search_toggled"), QVariantMap { { QStringLiteral("expanded"), m_searchOpen } });
}

QCoro::Task<> DMInboxScreen::showFilterSheet()
{
    QPointer<DMInboxScreen> self(this);
    using Filter = DMInboxController::Filter;
    // The answer is the index of the row chosen, or nothing when the sheet was closed without a
    // choice.
    const std::optional<int> chosen = co_await DmInboxSheet::show(
        this, DmInboxSheet::filterSheet(m_controller->filter(), m_controller->partyInviteCount()));
    if (!self || !chosen)
        co_return;
    // The order must match the rows built in DmInboxSheet::filterSheet(): index 1 is unread there
    // and here. An index past the end makes at() throw.
    const Filter filter = std::array { Filter::all, Filter::unread, Filter::partyInvites }.at(size_t(*chosen));
    m_controller->setFilter(filter);
    MixpanelAnalyticsService::instance().track(QStringLiteral("dm_inbox_filter_changed"),
        QVariantMap { { QStringLiteral("filter"), DmInboxSheet::filterName(filter) } });
}

// Serves conversations only. In the contacts view a row number would point into another list, so
// the menu stays away; the range check covers a row that is gone by the time the request arrives.
QCoro::Task<> DMInboxScreen::showChannelMenu(int row)
{
    QPointer<DMInboxScreen> self(this);
    if (m_controller->view() != DMInboxController::View::channels)
        co_return;
    const QList<DMChannel> shown = m_controller->visibleChannels();
    if (row < 0 || row >= shown.size())
        co_return;
    // A copy, since the list can change while the sheet is open and the row number may then mean
    // another conversation.
    const DMChannel channel = shown[row];
    // Made before the co_await, without a conditional: GCC destroys the temporaries of a
    // conditional inside a co_await expression twice.
    const QString avatar
        = m_controller->otherParticipant(channel).value_or(DMParticipant {}).avatarUrl.value_or(QString());
    DmInboxSheet* sheet = DmInboxSheet::channelSheet(channel, m_controller->isMuted(channel.channelId), avatar);
    const std::optional<int> chosen = co_await DmInboxSheet::show(this, sheet);
    if (!self || !chosen)
        co_return;
    // Index 0 is the mute row and the other one is delete, in the order
    // DmInboxSheet::channelSheet() builds them.
    if (*chosen == 0)
        toggleMute(channel);
    else
        co_await confirmDeleteChannel(channel);
}

// The controller's return value is the new state and picks the wording. Undo calls this method
// again, so it brings a snack bar with an undo of its own: "Ann muted", then "Ann unmuted", and so
// on. The callback holds the channel by value because it runs long after this call has returned.
void DMInboxScreen::toggleMute(const DMChannel& channel)
{
    const bool muted = m_controller->toggleMute(channel);
    QPointer<DMInboxScreen> self(this);
    showAccentSnackBar(channel.displayName() + (muted ? QStringLiteral(" muted") : QStringLiteral(" unmuted")),
        DmInboxStyle::kMuteSnackMs, [self, channel] {
            if (self)
                self->toggleMute(channel);
        });
}

// The channel is taken by value because it is used again after the wait, when a caller's reference
// might be gone.
QCoro::Task<> DMInboxScreen::confirmDeleteChannel(DMChannel channel)
{
    QPointer<DMInboxScreen> self(this);
    const bool yes = co_await confirmWithDialog(this, QStringLiteral("Delete Conversation"),
        QStringLiteral("Delete your conversation with ") + channel.displayName()
            + QStringLiteral("? This can't be undone."),
        QStringLiteral("Delete"));
    if (!self || !yes)
        co_return;
    m_controller->deleteChannel(channel);
    // Uses the snack bar's default time and passes no undo, in keeping with the dialog's warning
    // that the deletion is final.
    showAccentSnackBar(QStringLiteral("Conversation deleted"), ScaffoldMessenger::SnackBar().durationMs);
}

void DMInboxScreen::showAccentSnackBar(const QString& message, qint64 durationMs, std::function<void()> undo)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    // With no messenger above the screen the message is only logged, and the undo is not offered.
    if (!messenger) {
        qDebug().noquote() << "DM_INBOX: " + message;
        return;
    }
    messenger->hideCurrentSnackBar();
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.backgroundColor = DmInboxStyle::current().accent;
    snackBar.durationMs = durationMs;
    if (undo) {
        // The messenger may be gone when Undo is pressed; the undo itself still runs then.
        QPointer<ScaffoldMessenger> guard(messenger);
        snackBar.view = [message, undo, guard] {
            return new DmActionSnackBar(message, DmInboxStyle::current().accent, QStringLiteral("Undo"), [undo, guard] {
                // Hiding comes before the undo. The undo can raise a snack bar of its own, as
                // toggleMute() does, and hiding afterwards would take that new one away.
                if (guard)
                    guard->hideCurrentSnackBar();
                undo();
            });
        };
    }
    messenger->showSnackBar(snackBar);
}

// Gives the contacts screen the list this screen was built with and waits for its answer. A
// conversation opens only when the answer is a map whose action is "open_chat" and which holds a
// contact.
QCoro::Task<> DMInboxScreen::openContacts()
{
    QPointer<DMInboxScreen> self(this);
    MixpanelAnalyticsService::instance().track(QStringLiteral("contacts_management_opened_from_inbox"),
        QVariantMap { { QStringLiteral("contact_count"), contacts.size() } });
    QList<ContactEntry> entries;
    for (const QVariant& contact : contacts)
        entries << makeContactEntry(contact.toMap());
    const QVariant result = co_await appNavigator().push(this, new ContactsManagementScreen(entries));
    if (!self)
        co_return;
    const QVariantMap answer = result.toMap();
    // Leaving without a choice gives no map, so the action reads as an empty string and the method
    // ends here.
    if (answer.value(QStringLiteral("action")).toString() != QLatin1String("open_chat"))
        co_return;
    const ContactEntry contact = answer.value(QStringLiteral("contact")).value<ContactEntry>();
    if (!contact)
        co_return;
    co_await openConversation(DMInboxController::conversationArgs(*contact));
}

// The order makes the look: the page colour lies at the bottom, the glow on it, and the scrim dims
// both. The child widgets paint on top.
void DMInboxScreen::paintEvent(QPaintEvent*)
{
    const DmInboxStyle s = DmInboxStyle::current();
    QPainter painter(this);
    painter.fillRect(rect(), s.page);
    RadialGlow::paint(painter, size());
    painter.fillRect(rect(), s.scrim);
}

void DMInboxScreen::resizeEvent(QResizeEvent* event)
{
    // The content is in no layout of the screen, so each resize has to set its geometry here.
    QWidget::resizeEvent(event);
    layoutContent();
}

void DMInboxScreen::layoutContent()
{
    // The offset shrinks as the entry goes on: at a height of 800 it is 96 at progress 0, 48 at
    // 0.5 and 0 at 1. The content keeps its full height, so its lower edge is cut off by the
    // screen meanwhile.
    const int rise = int(kInboxEntryRise * height() * (1.0 - m_entry));
    m_content->setGeometry(0, rise, width(), height());
    m_loading->move(
        (m_list->width() - m_loading->sizeHint().width()) / 2, (m_list->height() - m_loading->sizeHint().height()) / 2);
}

void DMInboxScreen::refreshCardBackdrop()
{
    // The backdrop follows the card's own moves only; the entry moved the card's parent.
    QMoveEvent move(m_card->pos(), m_card->pos());
    // The old and new positions are the same, so nothing moves; the event only makes the card act
    // as after a move. sendEvent() delivers it at once, so the event can live on the stack.
    QCoreApplication::sendEvent(m_card, &move);
}

void DMInboxScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later shows, such as coming back to the page, find the flag set and leave the content in
    // place.
    if (m_entered)
        return;
    m_entered = true;
    // The content fades in and rises into place once, easing out; the effect goes when done.
    auto* fade = new QGraphicsOpacityEffect(m_content);
    fade->setOpacity(0.0);
    m_content->setGraphicsEffect(fade);
    // Set together with the zero opacity before the first paint, so the content does not flash in
    // its final place.
    m_entry = 0.0;
    layoutContent();
    auto* entry = new AnimationController(DmInboxStyle::current().entryMs, this);
    connect(entry, &AnimationController::valueChanged, this, [this, fade](double t) {
        m_entry = Curves::easeOut.transform(t);
        fade->setOpacity(m_entry);
        layoutContent();
    });
    connect(entry, &AnimationController::statusChanged, this, [this, entry](AnimationController::Status status) {
        if (status == AnimationController::Status::completed) {
            m_entry = 1.0;
            // The widget owns its effect, so this deletes fade, which must not be used from here
            // on.
            m_content->setGraphicsEffect(nullptr);
            layoutContent();
            refreshCardBackdrop();
            // Deleted later, not now, because this runs inside the animation's own signal.
            entry->deleteLater();
        }
    });
    entry->forward();
}
