/*
 * Builds the page about one partner and runs its friend-request, block and report actions as
 * coroutines that report their outcome in a snack bar. The constructor lays out the widgets from
 * the data it was handed, then starts a refresh that corrects the friend and pending flags once
 * the backend answers. Those two flags are the shared state: whatever changes them calls
 * renderFriendState, which passes them on to the avatar and the button. Each action fetches the
 * token first, shows the loading popup only around its request, and checks a QPointer to the
 * screen after waiting, since the screen can be closed meanwhile.
 */
#include "app/features/history/session_detail_screen.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/call/in_call/report_user_dialog.h"
#include "app/features/history/clips_tab.h"
#include "app/features/history/match_history_controller.h"
#include "app/features/history/session_detail_views.h"
#include "app/features/results/conversation_tab.h"
#include "app/features/social/confirm_dialog.h"
#include "app/features/social/within_deadline.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/safety_api.h"
#include "app/services/api/user_api_service.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

// "ReportType.hateSpeech": the reason's wire value in the member's own spelling.
QString reportTypeText(ReportType type)
{
    // Underscores are dropped and the character after each is capitalised: "hate_speech" gives
    // "hate", skips the underscore, then takes "S" and "peech", ending as "hateSpeech".
    QString member;
    bool upper = false;
    for (const QChar c : reportTypeValue(type)) {
        if (c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        member += upper ? c.toUpper() : c;
        upper = false;
    }
    return QStringLiteral("ReportType.") + member;
}

} // namespace

// The parameters item and roomId share their names with the members and are moved from in the
// initializer list, so the body reads this->item and this->roomId. Both members are declared
// before m_room, which is why m_room can already be copied from this->item.
SessionDetailScreen::SessionDetailScreen(MatchHistoryItem item, QString roomId, bool isFriend, bool isPending,
    std::function<void()> onFriendRequestSent, std::function<void()> onBlocked, QWidget* parent)
    : QWidget(parent)
    , item(std::move(item))
    , roomId(std::move(roomId))
    , m_room(this->item.latestRoom)
    , m_isFriend(isFriend)
    , m_isPending(isPending)
    , m_onFriendRequestSent(std::move(onFriendRequestSent))
    , m_onBlocked(std::move(onBlocked))
    , m_style(HistoryStyle::standard())
{
    // m_room already holds the latest room from the initializer list, so an id that matches no
    // held room needs no branch of its own.
    for (const VideoRoom& held : this->item.rooms) {
        if (held.roomId == this->roomId) {
            m_room = held;
            break;
        }
    }
    // A reference is enough here because it points into the const member, which lives as long as
    // the screen.
    const VideoParticipant& partner = this->item.partner;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(m_style.headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(6, 6, 6, 6);
    auto* back = new SessionHeaderButton(SessionHeaderButton::Icon::back, QStringLiteral("Back"));
    auto* more = new SessionHeaderButton(SessionHeaderButton::Icon::more, QStringLiteral("More"));
    headerRow->addWidget(back);
    headerRow->addStretch(1);
    headerRow->addWidget(more);
    column->addWidget(header);
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->removeRoute(this);
    });
    connect(more, &QAbstractButton::clicked, this, &SessionDetailScreen::showOverflowMenu);

    m_avatar = new PartnerAvatar(partner.avatarUrl.value_or(QString()));
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* name = new StyledText(partner.username.value_or(QStringLiteral("Unknown")), m_style.partnerName);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    column->addSpacing(4);
    auto* count = new StyledText(conversationsText(this->item), m_style.partnerMeta);
    count->setAlignment(Qt::AlignHCenter);
    column->addWidget(count);
    auto* last = new StyledText(lastActiveText(this->item.latestStartTime.toDateTime()), m_style.meta);
    last->setAlignment(Qt::AlignHCenter);
    column->addWidget(last);
    column->addSpacing(14);
    m_friendButton = new FriendActionButton;
    column->addWidget(m_friendButton, 0, Qt::AlignHCenter);
    // The button stays clickable in all its modes, so the mode check is what keeps a tap on
    // "Friends" or "Request Pending" from sending a request.
    connect(m_friendButton, &QAbstractButton::clicked, this, [this] {
        if (m_friendButton->mode() == FriendActionButton::Mode::add)
            sendFriendRequest();
    });
    column->addSpacing(16);
    m_tabs = new PillTabBar({ QStringLiteral("Conversation"), QStringLiteral("Clips") });
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(m_tabs);
    column->addLayout(tabRow);
    m_pages = new QStackedWidget;
    column->addWidget(m_pages, 1);
    m_conversationPage = new ConversationTab(m_room);
    m_pages->addWidget(m_conversationPage);
    // An empty page holds index 1 for the clips, so tab indexes and page indexes agree from the
    // start; onTabChanged swaps it out.
    m_pages->addWidget(new QWidget);
    connect(m_tabs, &PillTabBar::currentChanged, this, &SessionDetailScreen::onTabChanged);
    // Needs both m_avatar and m_friendButton, so it can't move above their creation.
    renderFriendState();

    MixpanelAnalyticsService::instance().trackScreen(QStringLiteral("session_detail"),
        QVariantMap { { QStringLiteral("partner_id"), partner.userId }, { QStringLiteral("room_id"), this->roomId },
            { QStringLiteral("match_count"), this->item.matchCount }, { QStringLiteral("is_friend"), isFriend } });
    // Started last because a QCoro task runs at once up to its first suspension and may call
    // renderFriendState, which needs the finished widgets. The event above therefore carries the
    // friend state the screen was opened with, not the refreshed one.
    refreshFriendStatus();
}

SessionDetailScreen::~SessionDetailScreen()
{
    // The loading popup belongs to a navigator route, and a coroutine that finds the screen gone
    // returns without hiding it. Closing it here keeps it from staying up after the screen.
    hideLoading();
}

QString SessionDetailScreen::conversationsText(const MatchHistoryItem& item)
{
    // The plural "s" starts at two: a count of 3 gives "3 conversations · " followed by the item's
    // duration text.
    return QString::number(item.matchCount) + QStringLiteral(" conversation")
        + (item.matchCount >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" · ") + item.durationString();
}

QString SessionDetailScreen::lastActiveText(const QDateTime& lastMatchedAt)
{
    // The month name is taken from a fixed English locale so that it matches the English label
    // whatever the system language is.
    const QLocale english(QLocale::English);
    return QStringLiteral("Last active: ") + english.monthName(lastMatchedAt.date().month(), QLocale::ShortFormat)
        + QLatin1Char(' ') + QString::number(lastMatchedAt.date().day());
}

int SessionDetailScreen::currentTab() const
{
    return m_tabs->currentIndex();
}

void SessionDetailScreen::selectTab(int index)
{
    // Goes through the tab bar, so a call from code takes the same path as a tap: the bar ignores
    // the current or an out-of-range index and otherwise signals onTabChanged.
    m_tabs->setCurrentIndex(index);
}

QWidget* SessionDetailScreen::conversationTab() const
{
    // The pointer holds only until the user next returns to the Conversation tab, when
    // onTabChanged replaces the page and deletes the old one.
    return m_conversationPage;
}

void SessionDetailScreen::onTabChanged(int index)
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_tab_open"),
        QVariantMap { { QStringLiteral("tab"), index == 0 ? QStringLiteral("conversation") : QStringLiteral("clips") },
            { QStringLiteral("room_id"), roomId } });
    if (index == 1 && !m_clipsTabOpened) {
        // The clips are loaded only once the user first asks for them.
        m_clipsTabOpened = true;
        // Inserting at 1 pushes the placeholder to 2, and removing it then leaves the clips at 1.
        // QStackedWidget's removeWidget doesn't delete the page, hence the deleteLater.
        QWidget* placeholder = m_pages->widget(1);
        m_clipsTab = new ClipsTab(m_room, item.partner.userId);
        m_pages->insertWidget(1, m_clipsTab);
        m_pages->removeWidget(placeholder);
        placeholder->deleteLater();
    }
    if (index == 0) {
        // Coming back builds the conversation tab afresh, as a page that was left does.
        QWidget* old = m_conversationPage;
        // The new page goes in at 0 before the old one leaves, so the clips page moves from 1 to 2
        // and back to 1 and the indexes still match the tabs.
        m_conversationPage = new ConversationTab(m_room);
        m_pages->insertWidget(0, m_conversationPage);
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    m_pages->setCurrentIndex(index);
}

void SessionDetailScreen::renderFriendState()
{
    // Friendship wins over a pending request: with both flags set the button reads "Friends".
    m_avatar->setFriend(m_isFriend);
    m_friendButton->setMode(m_isFriend ? FriendActionButton::Mode::friends
            : m_isPending              ? FriendActionButton::Mode::pending
                                       : FriendActionButton::Mode::add);
}

QString SessionDetailScreen::partnerName(const QString& fallback) const
{
    return item.partner.username.value_or(fallback);
}

QCoro::Task<> SessionDetailScreen::refreshFriendStatus()
{
    // Every co_await below can outlast the screen, so self is tested before a member is touched
    // again. Without a token the flags given to the constructor stay as they are.
    QPointer<SessionDetailScreen> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token)
        co_return;
    const QString partnerId = item.partner.userId;
    const ApiResponse<FriendsListResponse> friends = co_await FriendRequestService::instance().getFriends(*token);
    if (!self)
        co_return;
    // A failed or empty response keeps the previous flag. A successful one replaces it in both
    // directions, so a partner missing from the list is set back to not a friend. The state is
    // drawn right away rather than after the second request.
    if (friends.success() && friends.data()) {
        m_isFriend = MatchHistoryController::friendIdsOf(*friends.data()).contains(partnerId);
        renderFriendState();
    }
    const ApiResponse<FriendRequestsResponse> requests
        = co_await FriendRequestService::instance().getPendingRequests(*token);
    if (!self)
        co_return;
    if (requests.success() && requests.data()) {
        m_isPending = MatchHistoryController::pendingIdsOf(*requests.data()).contains(partnerId);
        renderFriendState();
    }
}

void SessionDetailScreen::showLoading()
{
    // Takes down an earlier popup first, because m_loading can track only one.
    hideLoading();
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    m_loading = makeBrandLoadingDialog();
    // Escape and taps on the barrier are both switched off, so the popup stays until hideLoading
    // removes it. Each path that shows it must therefore reach hideLoading or the destructor.
    Navigator::setClosesOnEscape(m_loading, false);
    PopupRouteOptions options;
    options.barrierDismissible = false;
    navigator->pushPopup(m_loading, options);
}

void SessionDetailScreen::hideLoading()
{
    // The dialog itself is removed, never whatever route happens to be on top.
    if (!m_loading)
        return;
    // m_loading is a QPointer, so a dialog destroyed elsewhere reads as null and the check above
    // ends the call. Clearing it afterwards makes a second call harmless, which showLoading and
    // the destructor rely on.
    if (Navigator* navigator = Navigator::of(m_loading))
        navigator->removeRoute(m_loading);
    m_loading.clear();
}

void SessionDetailScreen::snack(const QString& message, const QColor& colour)
{
    showHistorySnackBar(this, message, colour);
}

QCoro::Task<> SessionDetailScreen::sendFriendRequest()
{
    QPointer<SessionDetailScreen> self(this);
    // Copied into the coroutine's own frame, so the running request doesn't depend on the screen's
    // item staying alive.
    const QString partnerId = item.partner.userId;
    QVariantMap tap { { QStringLiteral("partner_id"), partnerId } };
    // A partner without a username is logged with a null value, so the key is present in every
    // event.
    tap.insert(QStringLiteral("partner_name"), item.partner.username ? QVariant(*item.partner.username) : QVariant());
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_friend_request_tap"), tap);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    // Checked before showLoading, so a signed-out user gets only the message and no spinner.
    if (!token) {
        snack(QStringLiteral("Please log in to send friend requests"), m_style.red);
        co_return;
    }
    showLoading();
    // The result is empty when no response came within the deadline, which the code below handles
    // as a failure without an error text.
    const std::optional<ApiResponse<FriendRequest>> sent
        = co_await withinDeadline(FriendRequestService::instance().sendRequest(partnerId, *token), kRequestTimeoutMs);
    if (!self)
        co_return;
    hideLoading();
    // The flag is set locally instead of fetching the lists again, and the callback lets the
    // opener of this screen update its own state.
    if (sent && sent->success()) {
        m_isPending = true;
        renderFriendState();
        if (m_onFriendRequestSent)
            m_onFriendRequestSent();
        MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_friend_request_sent"),
            QVariantMap { { QStringLiteral("partner_id"), partnerId } });
        snack(QStringLiteral("Friend request sent to ") + partnerName(QStringLiteral("user")) + QLatin1Char('!'),
            m_style.green);
        co_return;
    }
    const std::optional<QString> error = sent ? sent->error() : std::nullopt;
    // The shortage of coins is recognised by its wording alone: any error text containing
    // "insufficient", in upper or lower case, counts. A changed backend message would fall through
    // to the general red snack bar.
    const bool noCoins = error && error->toLower().contains(QStringLiteral("insufficient"));
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_friend_request_failed"),
        QVariantMap { { QStringLiteral("partner_id"), partnerId },
            { QStringLiteral("reason"), noCoins ? QStringLiteral("insufficient_coins") : QStringLiteral("error") } });
    if (noCoins)
        snack(QStringLiteral("Insufficient coins. Please purchase more coins."), m_style.orange);
    else
        snack(error.value_or(QStringLiteral("Failed to send friend request")), m_style.red);
}

QCoro::Task<> SessionDetailScreen::blockUser()
{
    QPointer<SessionDetailScreen> self(this);
    const QString message = QStringLiteral("Block ") + partnerName(QStringLiteral("this user"))
        + QStringLiteral("?\n\nYou will no longer be matched with this person.");
    const bool yes = co_await confirmWithDialog(this, QStringLiteral("Block User?"), message, QStringLiteral("Block"));
    if (!self || !yes)
        co_return;
    const QString partnerId = item.partner.userId;
    // Logged on confirmation, before the login check and the request, so the event counts intended
    // blocks and not completed ones.
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_user_blocked"),
        QVariantMap { { QStringLiteral("blocked_user_id"), partnerId } });
    const std::optional<QString> token = co_await UserSession::instance().token();
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    // One check covers both waits above, since no member is used between them.
    if (!self)
        co_return;
    if (!token || !userId) {
        snack(QStringLiteral("Please log in to block users"), m_style.red);
        co_return;
    }
    showLoading();
    // The service is created for this one call. The shared pointer is kept in this frame and is
    // also passed to withinDeadline along with the task that uses it.
    const auto users = std::make_shared<UserApiService>();
    const std::optional<ApiResponse<Json>> blocked
        = co_await withinDeadline(users->blockUser(partnerId, *token, *userId), kRequestTimeoutMs, users);
    if (!self)
        co_return;
    hideLoading();
    if (blocked && blocked->success()) {
        // Order matters: the callback and the snack bar come first, while this screen is still in
        // the widget tree through which the messenger is looked up. Removing the route is the last
        // step, and no member is used after it.
        if (m_onBlocked)
            m_onBlocked();
        snack(partnerName(QStringLiteral("User")) + QStringLiteral(" has been blocked"), m_style.brand);
        if (Navigator* navigator = Navigator::of(this))
            navigator->removeRoute(this);
        co_return;
    }
    // A response that reports failure shows its own error text if it has one; only a missing
    // response asks the user to try again.
    snack(blocked ? blocked->error().value_or(QStringLiteral("Failed to block user"))
                  : QStringLiteral("Failed to block user. Please try again."),
        m_style.red);
}

void SessionDetailScreen::openReportDialog()
{
    QPointer<SessionDetailScreen> self(this);
    // The dialog's action holds a QPointer rather than this, so a submit after the screen has gone
    // does nothing.
    ReportUserDialog::show(this, [self](ReportType reason, QString description) -> QCoro::Task<> {
        if (self)
            co_await self->submitReport(reason, std::move(description));
    });
}

QCoro::Task<> SessionDetailScreen::submitReport(ReportType reason, QString description)
{
    QPointer<SessionDetailScreen> self(this);
    const QString partnerId = item.partner.userId;
    // Logged before the login check, so a report that is then refused or fails is counted too.
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_user_reported"),
        QVariantMap { { QStringLiteral("reported_user_id"), partnerId },
            { QStringLiteral("report_type"), reportTypeText(reason) } });
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token) {
        snack(QStringLiteral("Please log in to report users"), m_style.red);
        co_return;
    }
    showLoading();
    // Filed without the room, context or session: its room id is "general_report".
    const auto safety = std::make_shared<const SafetyApi>(EnvConfig::apiBaseUrl());
    const std::optional<SafetyApiResponse<Json>> sent = co_await withinDeadline(
        safety->reportUser(description, reason, partnerId, *token), kRequestTimeoutMs, safety);
    if (!self)
        co_return;
    hideLoading();
    // No response at all is handled apart from a refusal, because there is no error text to read
    // from an empty result.
    if (!sent) {
        snack(QStringLiteral("Failed to submit report. Please try again."), m_style.red);
        co_return;
    }
    if (sent->success())
        snack(QStringLiteral("Report submitted. Thank you for keeping our community safe."), m_style.green);
    else
        snack(sent->error().value_or(QStringLiteral("Failed to submit report")), m_style.red);
}

void SessionDetailScreen::showOverflowMenu()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto* sheet = new SessionOverflowSheet;
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    QPointer<SessionDetailScreen> self(this);
    // The queued connection runs this after the row's click handler has returned, so the sheet
    // isn't removed while one of its own buttons is still delivering the click.
    connect(
        sheet, &SessionOverflowSheet::picked, this,
        [self, sheet](const QString& action) {
            if (!self)
                return;
            // The sheet goes first, so the report or confirm dialog opens over the screen and not
            // over the sheet.
            if (Navigator* navigator = Navigator::of(sheet))
                navigator->removeRoute(sheet);
            // The sheet sends only "report" or "block", so anything other than "report" leads to
            // blockUser, which still asks for confirmation.
            if (action == QLatin1String("report"))
                self->openReportDialog();
            else
                self->blockUser();
        },
        Qt::QueuedConnection);
    navigator->pushPopup(sheet, options);
}

void SessionDetailScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painted from back to front: the base colour, the glow, then the veil over both. The child
    // widgets are drawn on top afterwards.
    p.fillRect(rect(), TalvioTheme::scaffoldBg());
    RadialGlow::paint(p, size());
    p.fillRect(rect(), m_style.veil);
}
