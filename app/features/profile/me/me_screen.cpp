/*
 * Builds the whole page once in the constructor and afterwards only refills it: the controller's
 * changed() runs render(), which copies the figures into the hero card, the requests row and the
 * coin section and swaps the spinner for the list. Visits that may alter the figures are awaited
 * as coroutines and followed by an update of the controller. The screen can be deleted during such
 * a wait, so each coroutine keeps a QPointer to it and checks that before touching a member again.
 */
#include "app/features/profile/me/me_screen.h"

#include "app/config/feature_flags.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/get_coins_modal.h"
#include "app/features/coins/paywall_presenter.h"
#include "app/features/history/match_history_screen.h"
#include "app/features/profile/me/me_coin_section.h"
#include "app/features/profile/me/me_glyphs.h"
#include "app/features/profile/me/me_hero_card.h"
#include "app/features/profile/me/me_menu_item.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/inbox/party_invites_screen.h"
#include "app/services/coins/coins_service.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

void meScreenLog(const QString& line)
{
    // noquote() keeps QDebug from wrapping the line in quotes and escaping characters such as the
    // emoji.
    qDebug().noquote() << QStringLiteral("🚪 MeScreen: ") + line;
}

// "Sign Out": full width, the log-out icon and the word in the red accent on a faint red fill.
class MeSignOutButton final : public QAbstractButton {
public:
    MeSignOutButton(const MeStyle& style, QWidget* parent)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setText(QStringLiteral("Sign Out"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.signOutBorder, 1));
        painter.setBrush(isDown() ? m_style.signOutBorder : m_style.signOutFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const QFont font = m_style.signOutText.font();
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        // Centres the icon, the gap of 10 and the word as one group: with a button of 340 and a
        // word of 60, the icon starts at 125 and the word at 155.
        const int x = (width() - 20 - 10 - textWidth) / 2;
        MeGlyphs::paint(
            painter, QRectF(x, (height() - 20) / 2.0, 20, 20), MeGlyphs::Glyph::logout, m_style.signOutAccent);
        painter.setFont(font);
        painter.setPen(m_style.signOutText.color);
        painter.drawText(QRect(x + 30, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    MeStyle m_style;
};

// A titled glass card of rows.
QWidget* meCard(const QString& title, const QList<MeMenuItem*>& rows, const MeStyle& style)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new StyledText(title, style.cardTitle, content);
    heading->setObjectName(QStringLiteral("cardTitle"));
    column->addWidget(heading);
    column->addSpacing(6);
    for (MeMenuItem* row : rows)
        column->addWidget(row);
    // The bottom padding is only 4 because the last row brings a margin of 12 of its own.
    return TalvioTheme::glassCard(
        content, QMargins(style.cardPadding, style.cardPadding, style.cardPadding, 4), {}, style.cardRadius);
}

} // namespace

// Hands over to the private constructor, which builds the screen without a parent and has already
// started the load by the time the parent is set here.
MeScreen::MeScreen(std::function<void()> onBack, QWidget* parent)
    : MeScreen(std::move(onBack), true)
{
    setParent(parent);
}

// Builds the page without loading or tracking its opening. The figures go in afterwards, since the
// constructor is what creates the controller and connects it to render(). The screen has no
// parent, so the caller has to take it over.
MeScreen* MeScreen::preview(const MeController::Preview& figures)
{
    auto* screen = new MeScreen({}, false);
    screen->m_controller->showPreview(figures);
    return screen;
}

// The controller is a child of the screen and goes away with it. live tells the real page from a
// preview and decides only whether the load and the opening event happen at the end.
MeScreen::MeScreen(std::function<void()> onBackCallback, bool live)
    : QWidget(nullptr)
    , onBack(std::move(onBackCallback))
    , m_controller(new MeController(this))
{
    setObjectName(QStringLiteral("MeScreen"));
    const MeStyle s = MeStyle::current();

    auto* header = new QWidget(this);
    header->setFixedHeight(56);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 0, 8, 0);
    auto* back = new RoundIconButton(
        MaterialIcon::arrow_back_ios_new, 20, 44, s.headerIcon,
        [this] {
            // Empty in a preview, where the arrow then does nothing.
            if (onBack)
                onBack();
        },
        header);
    back->setObjectName(QStringLiteral("backButton"));
    headerRow->addWidget(back);
    auto* title = new StyledText(QStringLiteral("Profile"), s.title, header);
    title->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(title, 1);
    // Matches the back button's width on the other side, so that the title is centred in the
    // header and not in what the button leaves.
    headerRow->addSpacing(44);

    m_body = new QWidget(this);
    auto* stack = new QStackedLayout(m_body);
    m_spinner = new CircularProgressIndicator(s.badgeFill, 4.0, 36.0);
    auto* spinnerHolder = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The order of these two pages counts: render() and showsSpinner() take index 0 for the
    // spinner and 1 for the list.
    stack->addWidget(spinnerHolder);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("meList"));
    stack->addWidget(m_scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(s.pagePadding, 8, s.pagePadding, 32);
    column->setSpacing(s.sectionGap);

    m_hero = new MeHeroCard([this] { openProfileEdit(); },
        [this] {
            // The count is read at the moment of the tap, so the event carries the controller's
            // current figure and not the one from when the page was built.
            MeController::trackPill(QStringLiteral("conversations"), m_controller->connectionCount());
            push(new MatchHistoryScreen);
        },
        [this] {
            MeController::trackPill(QStringLiteral("friends"), m_controller->friendCount());
            push(new FriendsScreen(0));
        });
    column->addWidget(m_hero);

    // Kept as a member because render() refreshes its subtitle and badge. The last argument is
    // false for the first row of a card and true for the others, so lines stand only between rows.
    m_requests = new MeMenuItem(
        MaterialIcon::people_outline, QStringLiteral("Friend Requests"), MeController::pendingSubtitle(0),
        [this] { openFriendRequests(); }, false);
    auto* invites = new MeMenuItem(
        MaterialIcon::videocam, QStringLiteral("Party Invites"), QStringLiteral("Group video rooms"),
        [this] { trackAndNavigate(QStringLiteral("Party Invites"), [this] { push(new PartyInvitesScreen); }); }, true);
    auto* history = new MeMenuItem(
        MeGlyphs::Glyph::history, QStringLiteral("Match History"), QStringLiteral("Past connections"),
        [this] { trackAndNavigate(QStringLiteral("Match History"), [this] { push(new MatchHistoryScreen); }); }, true);
    column->addWidget(meCard(QStringLiteral("Activity"), { m_requests, invites, history }, s));

    // "Get More" exists only while the full paid offer is switched on.
    std::function<void()> getMore;
    // Read once, while the page is built: a flag switched later shows on the next screen made.
    // When it is off, the section gets an empty function.
    if (FeatureFlags::isMonetizationFullUiEnabled())
        getMore = [this] { showGetCoinsModal(); };
    m_coins = new MeCoinSection(getMore);
    column->addWidget(m_coins);

    auto* preferences = new MeMenuItem(
        MaterialIcon::settings, QStringLiteral("Preferences"), QStringLiteral("App settings"),
        [this] { trackAndNavigate(QStringLiteral("Preferences"), [this] { appNavigator().toSettings(this); }); },
        false);
    auto* support = new MeMenuItem(
        MaterialIcon::support_agent, QStringLiteral("Support & Feedback"), QStringLiteral("Get help or share feedback"),
        [this] {
            trackAndNavigate(
                QStringLiteral("Support & Feedback"), [this] { appNavigator().toSupportAndFeedback(this); });
        },
        true);
    auto* terms = new MeMenuItem(
        MaterialIcon::privacy_tip_outlined, QStringLiteral("Terms & Privacy"), QStringLiteral("Legal information"),
        [this] {
            trackAndNavigate(QStringLiteral("Terms & Privacy"), [this] { appNavigator().toTermsAndPrivacy(this); });
        },
        true);
    column->addWidget(meCard(QStringLiteral("Settings"), { preferences, support, terms }, s));
    // row() searches this list alone, so a new row has to be added here as well as to its card.
    m_rows = { m_requests, invites, history, preferences, support, terms };

    m_signOut = new MeSignOutButton(s, content);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    connect(m_signOut, &QAbstractButton::clicked, this, [this] { showSignOutDialog(); });
    column->addWidget(m_signOut);
    column->addStretch(1);
    setClearScrollContent(m_scroll, content);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(header);
    page->addWidget(m_body, 1);

    // Connected and rendered once before the load starts: a QCoro task runs at once up to its
    // first wait, so the controller can report changes before loadUserData() returns.
    connect(m_controller, &MeController::changed, this, &MeScreen::render);
    render();
    if (live) {
        // Dropping the returned task does not stop it; the load carries on by itself and reports
        // through changed().
        m_controller->loadUserData();
        MeController::trackOpened();
    }
}

// Compares the whole title, upper and lower case included, so "Party Invites" finds its row and
// "party invites" gives nullptr.
MeMenuItem* MeScreen::row(const QString& title) const
{
    for (MeMenuItem* item : m_rows) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

bool MeScreen::showsSpinner() const
{
    return static_cast<QStackedLayout*>(m_body->layout())->currentIndex() == 0;
}

// Copies every figure on each change instead of working out what moved. That also fills the list
// while the spinner still covers it, and it does not restart the photo, as the hero card ignores
// an unchanged one.
void MeScreen::render()
{
    const MeController& c = *m_controller;
    static_cast<QStackedLayout*>(m_body->layout())->setCurrentIndex(c.isLoading() ? 0 : 1);
    m_hero->setName(c.userName());
    m_hero->setPremium(c.isPremium());
    m_hero->setCounts(c.connectionCount(), c.friendCount());
    m_hero->setPhoto(c.profileImageUrl(), c.profileImageFile());
    m_requests->setSubtitle(MeController::pendingSubtitle(c.pendingRequestCount()));
    m_requests->setBadge(MeController::pendingBadge(c.pendingRequestCount()));
    // The time is read anew at each render; no timer here refreshes the section between changes.
    m_coins->setFigures(c.walletCoins(), c.freeCoins(), Clock::instance().now());
}

void MeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHero();
}

// Before it is placed, the screen may be its own window, so a height worked out then can be wrong.
// It is taken again here, when the real window is known.
void MeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitHero();
}

// Measures the whole window and not this widget, as heightFor() expects. The fixed height changes
// only the content of the scroll area, so it does not set off another resize of the screen.
void MeScreen::fitHero()
{
    m_hero->setFixedHeight(MeHeroCard::heightFor(window()->height(), MeStyle::current()));
}

void MeScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const MeStyle s = MeStyle::current();
    painter.fillRect(rect(), s.page);
    // The order makes the look: the page colour lies under the glow, and the scrim goes over both.
    RadialGlow::paint(painter, size());
    painter.fillRect(rect(), s.scrim);
}

// The event goes out first, so it does not depend on how the navigation ends. navigate is called
// unchecked and must not be empty.
void MeScreen::trackAndNavigate(const QString& item, std::function<void()> navigate)
{
    MeController::trackMenu(item);
    navigate();
}

// For pages whose result does not matter here: whatever the navigator returns is dropped.
// openFriendRequests() needs the result and so calls the navigator itself.
void MeScreen::push(QWidget* screen)
{
    appNavigator().push(this, screen);
}

// Reloads after every return from the edit page, whether or not something was changed, because the
// result is not looked at.
QCoro::Task<> MeScreen::openProfileEdit()
{
    QPointer<MeScreen> self(this);
    MeController::trackEdit();
    co_await appNavigator().toProfileEdit(this);
    if (self)
        self->m_controller->loadUserData();
}

QCoro::Task<> MeScreen::openFriendRequests()
{
    QPointer<MeScreen> self(this);
    MeController::trackMenu(QStringLiteral("Friend Requests"));
    const QVariant result = co_await appNavigator().push(this, new FriendsScreen(1));
    if (!self)
        co_return;
    // The page's own back arrow brings the pending count; any other way back brings nothing.
    bool isCount = false;
    // The flag tells a real 0 from no number: a returned 0 is taken over as the count, while an
    // empty result or a text such as "abc" leaves isCount false and leads to a full reload.
    const int count = result.toInt(&isCount);
    if (result.isValid() && isCount)
        m_controller->setPendingRequestCount(count);
    else
        m_controller->loadUserData();
}

// Waits twice, for the token and then for the sheet. The token may be missing and is passed on as
// it is.
QCoro::Task<> MeScreen::showGetCoinsModal()
{
    QPointer<MeScreen> self(this);
    MeController::trackGetCoins();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    // Read after the wait for the token, so the sheet opens with the total the controller holds by
    // then.
    const double balance = m_controller->totalCoins();
    // Captures the guarded pointer and not this, since the sheet may call it when the screen is
    // gone. In that case the whole update is left out, the service's reload included.
    const std::function<void(double)> onCoinsUpdated = [self](double coins) {
        if (!self)
            return;
        self->m_controller->setTotalCoins(coins);
        coinsService().loadBalance();
    };
    const std::function<void()> onShowPaywall = [self] {
        // Started and not awaited: the paywall runs on its own while showGetCoinsModal() may still
        // be waiting for the sheet.
        if (self)
            self->openPaywall();
    };
    co_await GetCoinsModal::show(this, token, onCoinsUpdated, balance, onShowPaywall);
}

QCoro::Task<> MeScreen::openPaywall()
{
    QPointer<MeScreen> self(this);
    // Named first: GCC 12 mishandles braced temporaries inside a co_await.
    const QPointer<QWidget> context(this);
    QVariantMap properties;
    properties.insert(QStringLiteral("source"), QStringLiteral("get_coins_modal"));
    co_await PaywallPresenter::presentUpgradePaywall(context, properties);
    // The outcome of the paywall is not examined; the reload brings in whatever has changed, and
    // after a plain dismissal it just fetches the figures again.
    if (self)
        self->m_controller->loadUserData();
}

// The dialog's buttons do not sign out themselves. They close the dialog with true or false, that
// value comes back from the awaited show(), and only then does this coroutine go on to the
// sign-out.
QCoro::Task<> MeScreen::showSignOutDialog()
{
    QPointer<MeScreen> self(this);
    auto closeWith = [self](bool confirmed) {
        if (self) {
            // Looked up at the press and not when the dialog is built; without a navigator the
            // press does nothing.
            if (Navigator* navigator = Navigator::of(self))
                navigator->pop(confirmed);
        }
    };
    // Named first: GCC 12 mishandles these temporaries inside a co_await.
    const QString title = QStringLiteral("Sign Out");
    const QString text = QStringLiteral("Are you sure you want to sign out?");
    QList<DialogAction> actions;
    actions.append(DialogAction(
        QStringLiteral("Sign Out"), [closeWith] { closeWith(true); }, true, true, QIcon()));
    actions.append(DialogAction::text(QStringLiteral("Cancel"), [closeWith] { closeWith(false); }));
    const QVariant confirmed = co_await BaseDialog::show(this, title, text, nullptr, actions);
    // Comes before the check of self because it uses only the local result, so the outcome is
    // logged even when the screen is gone.
    meScreenLog(QStringLiteral("Sign-out dialog result: ")
        + (confirmed.isValid() ? confirmed.toString() : QStringLiteral("none")));
    // A dialog closed without a button gives an invalid value, which converts to false, so only an
    // explicit "Sign Out" goes further.
    if (!self || !confirmed.toBool())
        co_return;
    co_await handleSignOut();
}

// Waits until the controller has wiped the session before the sign-in screen is asked for, so that
// screen does not open on the previous user's data.
QCoro::Task<> MeScreen::handleSignOut()
{
    QPointer<MeScreen> self(this);
    co_await m_controller->handleSignOut();
    // If the screen was deleted during the wait, the routing is not started from here.
    if (!self)
        co_return;
    meScreenLog(QStringLiteral("Opening the sign-in screen"));
    // The app's notice routing leaves the sign-in screen as the only route.
    AppNotices::instance().reportSessionLost();
}
