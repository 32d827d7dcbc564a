/*
 * Draws the friends screen and turns clicks on it into controller calls, navigation and dialogs.
 * The state lives in FriendsController, FriendSearch and FriendSuggestions, which are children of
 * the screen. Their changed signals all lead to rebuild(), which throws the shown rows away and
 * makes new ones from the current state, so a row must never hold state of its own. An active
 * search takes the place of both tabs. Actions that wait for the user or the controller are
 * coroutines, and the screen may be closed while they wait, so they hold it through a QPointer and
 * test that before using it again.
 */
#include "app/features/social/friends/friends_screen.h"

#include "app/core/async/completion.h"
#include "app/core/design/radial_glow.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/call/in_call/report_user_dialog.h"
#include "app/features/social/confirm_dialog.h"
#include "app/features/social/contact_profile_screen.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_conversation_menu.h"
#include "app/features/social/dm_glyphs.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/friends/friend_rows.h"
#include "app/features/social/friends/friend_search.h"
#include "app/features/social/friends/friend_suggestions.h"
#include "app/features/social/friends/friend_suggestions_section.h"
#include "app/features/social/friends/user_profile_sheet.h"
#include "app/features/social/pull_to_refresh.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Makes one page of the body. The area and its content are both transparent, so the page colour
// and glow painted by the screen show through behind the rows.
QScrollArea* friendsScrollArea(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget {"
                                       " background: transparent; }"));
    return area;
}

// The stretch below the ring keeps it 48 px from the top instead of letting it drift to the middle
// of a tall page.
QWidget* friendsSpinner(const FriendsStyle& style, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 48, 0, 0);
    column->addWidget(new CircularProgressIndicator(style.brand, 3.0, 32.0, box), 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// A small red dot on the Requests pill.
class FriendsPillDot : public QWidget {
public:
    FriendsPillDot(const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setFixedSize(8, 8);
        // The dot lies on top of the pill, so it lets clicks through; otherwise a click on it
        // would not switch the tab.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

} // namespace

// The normal way in: passes load as true, so the screen starts fetching as soon as it is built.
FriendsScreen::FriendsScreen(int initialTabIndex, QWidget* parent)
    : FriendsScreen(initialTabIndex, true, parent)
{
}

// Builds the same screen without starting any load. It has no parent, so the caller has to place
// or delete it.
FriendsScreen* FriendsScreen::preview(int initialTabIndex)
{
    return new FriendsScreen(initialTabIndex, false, nullptr);
}

// Both public ways of making the screen end here. An initial tab other than 1 opens Friends. The
// widgets must all exist before the rebuild() near the end, since that call fills the pills, the
// dot and the scroll areas without checking them for null.
FriendsScreen::FriendsScreen(int initialTabIndex, bool load, QWidget* parent)
    : QWidget(parent)
    , initialTabIndex(initialTabIndex)
    , m_controller(new FriendsController(this))
    , m_search(new FriendSearch(this))
    , m_suggestions(new FriendSuggestions(this))
    , m_tab(initialTabIndex == 1 ? 1 : 0)
    , m_enter(new AnimationController(m_style.enterMs, this))
{
    setObjectName(QStringLiteral("FriendsScreen"));
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(10);

    auto* header = new QWidget(m_content);
    header->setFixedHeight(m_style.headerHeight);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(0, 0, 0, 0);
    auto* back = new DmIconButton(MaterialIcon::arrow_back_ios_new, 48, 20, header);
    back->setColor(m_style.icon);
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, &FriendsScreen::goBack);
    bar->addWidget(back);
    QLabel* title = FriendRows::label(m_style.title, QStringLiteral("Friends"), header);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    // As wide as the back button on the left, so the title is centred on the whole header and not
    // only on the space beside the button.
    bar->addSpacing(48);
    column->addWidget(header);

    auto* field = new QWidget(m_content);
    field->setObjectName(QStringLiteral("friendsSearch"));
    field->setAttribute(Qt::WA_StyledBackground);
    field->setFixedHeight(m_style.fieldHeight);
    // Half the field's height as the radius gives fully round ends; a height of 44 would give 22.
    field->setStyleSheet(QStringLiteral("#friendsSearch { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(cssColor(m_style.fieldFill), cssColor(m_style.fieldBorder))
                             .arg(m_style.fieldHeight / 2));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(16, 0, 8, 0);
    fieldRow->setSpacing(4);
    fieldRow->addWidget(FriendRows::label(m_style.name, QStringLiteral("@"), field));
    m_field = new QLineEdit(field);
    m_field->setObjectName(QStringLiteral("friendsSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Search by username..."));
    m_field->setFrame(false);
    m_field->setFont(m_style.name.font());
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }")
                               .arg(cssColor(m_style.name.color)));
    // The style sheet above sets the colour of typed text only; the placeholder gets its own
    // through the palette.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, m_style.hint);
    m_field->setPalette(palette);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only letters, digits, "." and "_" get in, typed or pasted.
        const QString kept = filterHandleText(text);
        if (kept != text) {
            // setText() puts the cursor at the end, so its place is worked out first. The text was
            // clean before this edit, so whatever is dropped was just inserted and lies before the
            // cursor. Typing "!" between the letters of "ab" gives "a!b" with the cursor at 2; one
            // character goes, and the cursor lands at 2 - 1 = 1.
            const int cursor = m_field->cursorPosition() - int(text.size() - kept.size());
            // This emits textChanged again with the cleaned text, and that inner call updates the
            // clear button and the search. The outer call then only restores the cursor and
            // returns, or the search would get the text twice. It relies on filterHandleText
            // leaving its own output unchanged; if it did not, the calls would keep nesting.
            m_field->setText(kept);
            m_field->setCursorPosition(std::max(0, cursor));
            return;
        }
        m_clear->setVisible(!kept.isEmpty());
        m_search->setText(kept);
    });
    fieldRow->addWidget(m_field, 1);
    m_clear = new QPushButton(QStringLiteral("×"), field);
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFixedSize(32, 32);
    m_clear->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 20px; }")
            .arg(cssColor(m_style.hint)));
    m_clear->hide();
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Emptying the field runs the textChanged handler, which hides this button and passes the
        // empty text to the search, so neither is done here.
        m_field->clear();
        m_field->clearFocus();
    });
    fieldRow->addWidget(m_clear);
    column->addWidget(field);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addStretch();
    for (int index = 0; index < 2; ++index) {
        m_pills[index] = new QPushButton(m_content);
        m_pills[index]->setCursor(Qt::PointingHandCursor);
        m_pills[index]->setFixedHeight(36);
        m_pills[index]->setFont(m_style.pill.font());
        connect(m_pills[index], &QPushButton::clicked, this, [this, index] { setCurrentTab(index); });
        pills->addWidget(m_pills[index]);
    }
    pills->addStretch();
    // A child of the Requests pill, so it moves with the pill. Its place inside the pill depends
    // on the text and is set in rebuildTabs().
    m_dot = new FriendsPillDot(m_style.danger, m_pills[1]);
    column->addLayout(pills);

    m_body = new QStackedWidget(m_content);
    m_friendsArea = friendsScrollArea(m_body);
    m_requestsArea = friendsScrollArea(m_body);
    m_searchArea = friendsScrollArea(m_body);
    m_body->addWidget(m_friendsArea);
    m_body->addWidget(m_requestsArea);
    m_body->addWidget(m_searchArea);
    column->addWidget(m_body, 1);
    // Only the two tabs can be pulled to refresh; the search page has no such gesture. The index
    // is captured by value because the handler runs long after the loop has ended.
    for (int tab = 0; tab < 2; ++tab) {
        m_pulls[tab]
            = new PullToRefresh(tab == 0 ? m_friendsArea : m_requestsArea, m_style.pullThreshold, m_style.brand);
        connect(m_pulls[tab], &PullToRefresh::triggered, this, [this, tab] { refreshTab(tab); });
    }

    // The content starts invisible and stays so until showEvent() runs the entrance animation,
    // whose every step calls placeContent(). The widget owns the effect once it is set.
    m_fade = new QGraphicsOpacityEffect(m_content);
    m_fade->setOpacity(0);
    m_content->setGraphicsEffect(m_fade);
    connect(m_enter, &AnimationController::valueChanged, this, [this] { placeContent(); });

    connect(m_controller, &FriendsController::changed, this, &FriendsScreen::rebuild);
    connect(m_controller, &FriendsController::notice, this, &FriendsScreen::showNotice);
    connect(m_search, &FriendSearch::changed, this, &FriendsScreen::rebuild);
    connect(m_suggestions, &FriendSuggestions::changed, this, &FriendsScreen::rebuild);
    // Fills the screen once by hand, as no changed signal has arrived yet.
    rebuild();
    // A preview shows the contacts as refused instead of asking the device for them.
    if (!load) {
        m_suggestions->showRefused();
        return;
    }
    // Nobody awaits the returned task: it runs at once up to its first wait and carries on by
    // itself. The signals are connected above, before any load starts, so no early change is
    // missed.
    m_controller->initialize();
    m_suggestions->loadDeviceContacts();
}

// Runs when a tab is pulled down, and keeps that tab's refresh ring going until its list has been
// loaded.
QCoro::Task<> FriendsScreen::refreshTab(int tab)
{
    QPointer<FriendsScreen> self(this);
    QPointer<PullToRefresh> pull = m_pulls[tab];
    pull->setRefreshing(true);
    if (tab == 0) {
        // Not awaited, so the ring follows the friends list alone and may stop while the contacts
        // are still being checked.
        m_suggestions->loadDeviceContacts();
        co_await m_controller->loadFriends();
    } else {
        co_await m_controller->loadFriendRequests();
    }
    // Leaving the screen during the load destroys both objects, so each is tested before the ring
    // is stopped.
    if (self && pull)
        pull->setRefreshing(false);
}

int FriendsScreen::currentTab() const
{
    return m_tab;
}

// An index other than 1 means Friends. During a search only the pill's highlight changes; the
// chosen tab appears once the search is no longer active.
void FriendsScreen::setCurrentTab(int index)
{
    m_tab = index == 1 ? 1 : 0;
    rebuild();
}

// Tells which page is really in front, which can differ from currentTab() because a search covers
// both tabs.
QString FriendsScreen::shownBody() const
{
    if (m_body->currentWidget() == m_searchArea)
        return QStringLiteral("search");
    return m_body->currentWidget() == m_requestsArea ? QStringLiteral("requests") : QStringLiteral("friends");
}

QPushButton* FriendsScreen::tabPill(int index) const
{
    return m_pills[index == 1 ? 1 : 0];
}

bool FriendsScreen::requestsDotShown() const
{
    // Asks whether the dot would show if its pill did, so the answer is right even while the
    // screen itself is hidden.
    return m_dot->isVisibleTo(m_pills[1]);
}

void FriendsScreen::rebuildTabs()
{
    const QString texts[2] = { m_controller->friendsPillText(), m_controller->requestsPillText() };
    for (int index = 0; index < 2; ++index) {
        const bool current = index == m_tab;
        m_pills[index]->setText(texts[index]);
        // The radius is half the pill's fixed height of 36, which gives round ends.
        m_pills[index]->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 18px;"
                           " padding: 0 16px; }")
                .arg(cssColor(current ? m_style.onBrand : m_style.pill.color),
                    cssColor(current ? m_style.brand : m_style.cardFill),
                    cssColor(current ? m_style.brand : m_style.cardBorder)));
    }
    m_pills[1]->adjustSize();
    // Must come after setText() and setStyleSheet(), as both change the size hint. With a hint 120
    // px wide the dot starts at 106 and, being 8 px wide, ends 6 px from the right edge, the same
    // gap as at the top.
    m_dot->move(m_pills[1]->sizeHint().width() - 14, 6);
    m_dot->setVisible(m_controller->hasPendingDot());
}

// The one place that brings the widgets in line with the state. While a search is active the two
// tabs are left as they were; the first rebuild after it ends makes them afresh, so changes that
// came in meanwhile are not lost.
void FriendsScreen::rebuild()
{
    rebuildTabs();
    if (m_search->isActive()) {
        setScrollContent(m_searchArea, buildSearchContent());
        m_body->setCurrentWidget(m_searchArea);
        return;
    }
    setScrollContent(m_friendsArea, buildFriendsTab());
    setScrollContent(m_requestsArea, buildRequestsTab());
    m_body->setCurrentWidget(m_tab == 1 ? m_requestsArea : m_friendsArea);
}

// Swaps a page's content and keeps the user's place in it. The area takes ownership of the new
// content.
void FriendsScreen::setScrollContent(QScrollArea* area, QWidget* content)
{
    const int scrolled = area->verticalScrollBar() ? area->verticalScrollBar()->value() : 0;
    // The old content may hold the very button whose click led to this rebuild, so it is deleted
    // later, from the event loop, and not while its handler is still running.
    if (QWidget* old = area->takeWidget())
        old->deleteLater();
    area->setWidget(content);
    // The scroll bar limits the value to its range, so a list that became shorter ends up at its
    // new bottom.
    area->verticalScrollBar()->setValue(scrolled);
}

// Builds the tab from top to bottom: the friends, then the suggestions, then the empty state if
// neither has anything to show. The caller owns the result until it is handed to
// setScrollContent().
QWidget* FriendsScreen::buildFriendsTab()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(1, 4, 2, 16);
    column->setSpacing(8);
    const QList<FriendInfo>& friends = m_controller->friends();
    // Only a load with nothing to show yet fills the whole tab with a spinner. It also leaves out
    // the suggestions, and keeps "No friends yet" from showing before the list has arrived.
    if (m_controller->isLoadingFriends() && friends.isEmpty()) {
        column->addWidget(friendsSpinner(m_style, box));
        return box;
    }
    if (!friends.isEmpty()) {
        column->addWidget(FriendRows::heading(m_style, QStringLiteral("My Friends (%1)").arg(friends.size()), box));
        if (m_controller->isLoadingFriends()) {
            // A reload: the heading keeps the count, a small ring stands for the list.
            auto* reloading = new CircularProgressIndicator(m_style.brand, 2.0, 20.0, box);
            reloading->setObjectName(QStringLiteral("friendsReloading"));
            column->addWidget(reloading, 0, Qt::AlignHCenter);
        } else {
            for (const FriendInfo& friendInfo : friends) {
                // Each handler keeps its own copy of the friend, so it does not depend on the
                // controller's list, which a reload may replace.
                column->addWidget(FriendRows::friendTile(
                    m_style, friendInfo, [this, friendInfo] { openFriendProfile(friendInfo); },
                    [this, friendInfo] { openFriendChat(friendInfo); }, box));
            }
            column->addSpacing(16);
        }
    }
    // build() may return null when there is no section to show, so the result is tested before it
    // is added.
    if (QWidget* section = FriendSuggestionsSection::build(
            m_style, *m_suggestions, m_controller->sentContactRequestIds(),
            [this] { m_suggestions->requestPermission(); },
            [this](const QString& userId) { m_controller->sendContactRequest(userId); }, box))
        column->addWidget(section);
    // Nobody to show once the contacts check has ended (a refusal shows its "Allow" card instead).
    if (friends.isEmpty() && m_suggestions->suggestions().isEmpty() && m_suggestions->isLoaded()
        && !m_suggestions->isLoading() && !m_suggestions->permissionDenied()) {
        auto* empty = FriendRows::emptyState(m_style, MaterialIcon::people_outline, QStringLiteral("No friends yet"),
            QStringLiteral("Search by username above to find friends"), box);
        empty->setObjectName(QStringLiteral("friendsEmpty"));
        column->addWidget(empty);
    }
    column->addStretch();
    return box;
}

// Builds the received requests above the sent ones. The counts in the headings are those of the
// rows shown, so accepted sent requests are not counted.
QWidget* FriendsScreen::buildRequestsTab()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(1, 4, 2, 16);
    column->setSpacing(8);
    const QList<FriendRequest>& received = m_controller->receivedRequests();
    const QList<FriendRequest> sent = m_controller->sentRows();
    // Tests the full sent list, not the filtered rows. If the only request is a sent one that was
    // accepted, a reload shows "No requests" and not the spinner, because data has already been
    // loaded.
    if (m_controller->isLoadingRequests() && received.isEmpty() && m_controller->sentRequests().isEmpty()) {
        column->addWidget(friendsSpinner(m_style, box));
        return box;
    }
    if (received.isEmpty() && sent.isEmpty()) {
        column->addWidget(
            FriendRows::emptyState(m_style, MaterialIcon::person_add_outlined, QStringLiteral("No requests"),
                QStringLiteral("Friend requests you send and receive\nwill appear here"), box));
        column->addStretch();
        return box;
    }
    if (!received.isEmpty()) {
        column->addWidget(FriendRows::heading(m_style, QStringLiteral("Received (%1)").arg(received.size()), box));
        for (const FriendRequest& request : received) {
            // Report and decline go through this screen, which asks the user first; accept goes
            // straight to the controller. Each handler holds its own copy of the request.
            FriendRows::ReceivedActions actions {
                .report = [this, request] { reportSender(request); },
                .decline = [this, request] { declineRequest(request); },
                .accept = [this, request] { m_controller->acceptRequest(request); },
            };
            column->addWidget(FriendRows::receivedRow(
                m_style, request, m_controller->isBlockedSender(request), m_controller->isNew(request), actions, box));
        }
    }
    if (!sent.isEmpty()) {
        column->addSpacing(16);
        column->addWidget(FriendRows::heading(m_style, QStringLiteral("Sent (%1)").arg(sent.size()), box));
        for (const FriendRequest& request : sent)
            column->addWidget(FriendRows::sentRow(
                m_style, request, [this, request] { cancelRequest(request); }, box));
    }
    column->addStretch();
    return box;
}

// Goes through the search's stages in order: a spinner while it runs, a blank page before anything
// has been searched, then either the empty state or the matches. The user's own friends come
// before the other results.
QWidget* FriendsScreen::buildSearchContent()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(1, 4, 2, 16);
    column->setSpacing(8);
    if (m_search->isSearching()) {
        column->addWidget(friendsSpinner(m_style, box));
        return box;
    }
    if (!m_search->hasSearched()) {
        column->addStretch();
        return box;
    }
    // Friends are matched here against the list already loaded, with the query in lower case, so
    // they do not come from the search results.
    const QList<FriendInfo> friends
        = FriendSearch::matchingFriends(m_controller->friends(), m_search->query().toLower());
    const QList<Json>& results = m_search->results();
    if (friends.isEmpty() && results.isEmpty()) {
        // A username has no spaces to break at, so the title may wrap at any character; a long one
        // would otherwise run past the edge.
        column->addWidget(FriendRows::emptyState(m_style, MaterialIcon::person_off,
            QStringLiteral("No users found matching\n@") + m_search->query(), QString(), box,
            FriendRows::TitleWrap::anywhere));
        column->addStretch();
        return box;
    }
    if (!friends.isEmpty()) {
        column->addWidget(FriendRows::heading(m_style, QStringLiteral("Friends"), box));
        for (const FriendInfo& friendInfo : friends) {
            column->addWidget(FriendRows::friendTile(
                m_style, friendInfo, [this, friendInfo] { openFriendProfile(friendInfo); },
                [this, friendInfo] { openFriendChat(friendInfo); }, box));
        }
        if (!results.isEmpty())
            column->addSpacing(12);
    }
    if (!results.isEmpty()) {
        // The heading is only needed to set these rows apart from the friends above; results alone
        // go without one.
        if (!friends.isEmpty())
            column->addWidget(FriendRows::heading(m_style, QStringLiteral("Search Results"), box));
        for (const Json& result : results)
            column->addWidget(FriendRows::searchResultRow(
                m_style, result, [this, result] { showUserProfile(result); }, box));
    }
    column->addStretch();
    return box;
}

void FriendsScreen::goBack()
{
    if (Navigator* navigator = Navigator::of(this)) {
        // pop() takes away the top screen, which may be another one lying over this one. In that
        // case this screen's own route is removed instead. Either way the number of pending
        // requests goes back as the result to whoever opened the screen.
        if (navigator->currentScreen() == this)
            navigator->pop(m_controller->pendingCount());
        else
            navigator->removeRoute(this, m_controller->pendingCount());
    }
}

// Takes the request by value, as the row it came from may be rebuilt while the dialog is open.
QCoro::Task<> FriendsScreen::declineRequest(FriendRequest request)
{
    QPointer<FriendsScreen> self(this);
    const bool yes = co_await confirmWithDialog(this, QStringLiteral("Decline Request?"),
        QStringLiteral("Declining will refund ") + request.fromUserName + QStringLiteral("'s payment as credit."),
        QStringLiteral("Decline"));
    // The screen may have closed while the dialog was up, so self is tested before any member is
    // touched.
    if (!self || !yes)
        co_return;
    co_await m_controller->declineRequest(request);
}

// Like declineRequest(), but the text names the refund, for example "$5" for 500 cents, and the
// work runs under the progress card.
QCoro::Task<> FriendsScreen::cancelRequest(FriendRequest request)
{
    QPointer<FriendsScreen> self(this);
    const bool yes = co_await confirmWithDialog(this, QStringLiteral("Cancel Request?"),
        QStringLiteral("Cancel your friend request to ") + request.toUserName + QStringLiteral("?\n\nYour ")
            + FriendsController::amountText(request.amountCents) + QStringLiteral(" will be refunded."),
        QStringLiteral("Cancel Request"), QStringLiteral("Keep"));
    if (!self || !yes)
        co_return;
    co_await underProgress(m_controller->cancelRequest(request));
}

// Takes two steps: a menu with a single entry at the mouse pointer, then the report dialog if that
// entry was chosen.
QCoro::Task<> FriendsScreen::reportSender(FriendRequest request)
{
    QPointer<FriendsScreen> self(this);
    const QString sender = request.fromUserId;
    // The lambda captures nothing and gets the screen as a parameter. Parameters are copied into
    // the coroutine's frame, while captures would be gone with the temporary lambda after the
    // first wait.
    const bool report = co_await [](FriendsScreen* screen) -> QCoro::Task<bool> {
        // Shared, because the menu's callbacks and this coroutine both use the flag and neither is
        // sure to outlive the other.
        auto chosen = std::make_shared<bool>(false);
        auto done = std::make_shared<Completion>();
        DmMenuEntry entry { QStringLiteral("report"), DmGlyph::flag, QStringLiteral("Report this person"),
            DmMenuEntry::Tone::danger };
        auto* menu = DmConversationMenu::show(
            screen, { entry }, screen->mapFromGlobal(QCursor::pos()), [chosen](const QString&) { *chosen = true; });
        // Waits for the menu to be destroyed and not for a choice, so closing it without choosing
        // also ends the wait, with the flag still false.
        QObject::connect(menu, &QObject::destroyed, screen, [done] { done->complete(); });
        co_await *done;
        co_return *chosen;
    }(this);
    if (!self || !report)
        co_return;
    // The dialog calls this when a report is sent. It captures the guarded pointer and not this,
    // and tests it first, since the screen may have gone by then.
    co_await ReportUserDialog::show(this, [self, sender](ReportType type, QString description) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->underProgress(self->m_controller->submitReport(sender, type, description));
    });
}

// Shows a blocking card while the given work runs. The work has already started by the time it is
// passed in; this only waits for it. Without a navigator it waits with no card.
QCoro::Task<> FriendsScreen::underProgress(QCoro::Task<> work)
{
    QPointer<FriendsScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    QPointer<QWidget> progress;
    if (navigator) {
        auto* card = new QWidget;
        card->setFixedSize(96, 96);
        card->setObjectName(QStringLiteral("friendsProgress"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(
            QStringLiteral("#friendsProgress { background: %1; border-radius: 16px; }").arg(cssColor(m_style.sheet)));
        auto* centre = new QVBoxLayout(card);
        centre->addWidget(new CircularProgressIndicator(m_style.brand, 3.0, 36.0, card), 0, Qt::AlignCenter);
        progress = card;
        // Neither Escape nor a click outside closes the card, so it stays until the removal below.
        // Work passed in here therefore has to end at some point.
        Navigator::setClosesOnEscape(card, false);
        navigator->pushPopup(card, PopupRouteOptions { .barrierDismissible = false });
    }
    co_await std::move(work);
    if (progress) {
        // Looks the navigator up again from the card, as the pointer taken before the wait may no
        // longer be valid. If the card has already been destroyed there is nothing to remove.
        if (Navigator* owner = Navigator::of(progress))
            owner->removeRoute(progress);
    }
}

void FriendsScreen::openFriendProfile(const FriendInfo& friendInfo)
{
    // The profile screen takes a contact entry, so the friend is turned into one. Only the name,
    // picture and id are known here; the online and favourite flags are set to false and the bio
    // is left empty. A missing picture becomes an empty string.
    const ContactEntry contact = makeContactEntry({ { QStringLiteral("name"), friendInfo.displayName() },
        { QStringLiteral("avatar"), friendInfo.avatarUrl.value_or(QString()) },
        { QStringLiteral("user_id"), friendInfo.userId }, { QStringLiteral("isOnline"), false },
        { QStringLiteral("isFavorite"), false }, { QStringLiteral("bio"), QString() } });
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new ContactProfileScreen(contact));
}

void FriendsScreen::openFriendChat(const FriendInfo& friendInfo)
{
    // The friend's real conversation: the conversation screen finds or makes it from the
    // recipient, as it does for every one-to-one conversation opened without a channel.
    DmConversationArgs args;
    args.channelId = friendInfo.userId;
    args.contactName = friendInfo.displayName();
    args.contactAvatar = friendInfo.avatarUrl.value_or(QString());
    args.isOnline = false;
    args.isGroup = false;
    args.recipientUserId = friendInfo.userId;
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new DmChatScreen(args));
}

// A search result is raw JSON, so its fields are read by key through the FriendRows helpers
// instead of from a typed object.
void FriendsScreen::showUserProfile(const Json& result)
{
    UserProfileSheet::show(this, FriendRows::resultText(result, "user_id"), FriendRows::resultText(result, "handle"),
        FriendRows::resultDisplayName(result), FriendRows::resultText(result, "profile_picture"));
}

void FriendsScreen::showNotice(const FriendsController::Notice& notice)
{
    // There may be no messenger above this screen; the notice then goes to the debug log so it is
    // not lost.
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    if (!messenger) {
        qDebug().noquote() << "FRIENDS: " + notice.text;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = notice.text;
    snackBar.durationMs = notice.durationMs;
    // Each tone needs its own case: one without would leave the snack bar's background at its
    // default.
    switch (notice.tone) {
    case FriendsController::Tone::success:
        snackBar.backgroundColor = m_style.success;
        break;
    case FriendsController::Tone::brand:
        snackBar.backgroundColor = m_style.brand;
        break;
    case FriendsController::Tone::danger:
        snackBar.backgroundColor = m_style.danger;
        break;
    case FriendsController::Tone::warning:
        snackBar.backgroundColor = m_style.allowance;
        break;
    }
    snackBar.textColor = m_style.onBrand;
    messenger->showSnackBar(snackBar);
}

void FriendsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event every time it is shown again, so the flag lets the entrance play
    // only once.
    if (!m_entered) {
        m_entered = true;
        m_enter->forward();
    }
}

void FriendsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content is not in a layout of the screen, so it has to be given its new size by hand.
    placeContent();
}

// Places the content for the current point of the entrance. The slide is a share of the screen's
// height: with a share of 0.1, a height of 800 and t at 0.75, the content sits int(0.25 * 0.1 *
// 800) = 20 px low at 75% opacity. At t = 1 it fills the screen and is fully opaque.
void FriendsScreen::placeContent()
{
    const double t = Curves::easeOut.transform(m_enter->value());
    m_content->setGeometry(0, int((1 - t) * m_style.enterSlide * height()), width(), height());
    m_fade->setOpacity(t);
}

// Painted on the screen itself and not on the content, so the background stays still and visible
// while the content slides and fades in. The order matters: the glow covers the page colour, and
// the scrim goes over both.
void FriendsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_style.page);
    RadialGlow::paint(p, size());
    p.fillRect(rect(), m_style.scrim);
}
