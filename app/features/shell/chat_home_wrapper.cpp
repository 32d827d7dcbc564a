#include "app/features/shell/chat_home_wrapper.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/features/account/ban_gate.h"
#include "app/features/chat/chat_attachment_picker.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/features/profile/me/me_screen.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/features/shell/chat_home_wrapper_state.h"
#include "app/features/shell/sessions_drawer.h"
#include "app/features/shell/shell_blob.h"
#include "app/features/shell/shell_header.h"
#include "app/features/shell/shell_pager.h"
#include "app/features/shell/shell_routes.h"
#include "app/features/shell/shell_style.h"
#include "app/features/shell/swipeable_dismiss_drawer.h"
#include "app/features/social/inbox/dm_inbox_screen.h"
#include "app/utils/exception_text.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qint64 kAvatarGlowMs = 200;
constexpr qint64 kPillShrinkMs = 300;
constexpr qint64 kTabMotionMs = 300;

} // namespace

ChatHomeWrapper::ChatHomeWrapper(
    std::optional<QString> sessionId, std::optional<QString> initialMessage, QWidget* parent)
    : QWidget(parent)
    , sessionId(sessionId)
    , initialMessage(initialMessage)
    , m_state(new ChatHomeWrapperState(std::move(sessionId), std::move(initialMessage), this))
    , m_avatarGlow(new AnimationController(kAvatarGlowMs, this))
    , m_pillShrink(new AnimationController(kPillShrinkMs, this))
    , m_tabMotion(new AnimationController(kTabMotionMs, this))
{
    setObjectName(QStringLiteral("chatHomeWrapper"));
    m_header = new ShellHeader(this);
    m_header->setCurrentPage(m_state->currentPage());
    m_header->setTabValue(m_state->tabIndex());
    m_pager = new ShellPager([this](int index) { return buildPage(index); }, m_state->currentPage(), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_pager, 1);

    // Header.
    connect(m_header, &ShellHeader::menuTapped, this, &ChatHomeWrapper::openSessionsDrawer);
    connect(m_header, &ShellHeader::tabTapped, m_state, &ChatHomeWrapperState::animateToTab);
    connect(m_header, &ShellHeader::avatarTapped, m_state, &ChatHomeWrapperState::onAvatarTapped);
    connect(m_avatarGlow, &AnimationController::valueChanged, m_header, &ShellHeader::setGlow);
    connect(m_pillShrink, &AnimationController::valueChanged, m_header, &ShellHeader::setShrink);
    connect(m_tabMotion, &AnimationController::valueChanged, this, [this](double t) {
        m_header->setTabValue(m_tabFrom + (m_tabTo - m_tabFrom) * Curves::easeInOut.transform(t));
    });

    // Pages: the pill follows a drag; a drag that comes to rest tells the logic.
    connect(m_pager, &ShellPager::positionChanged, this, [this](double position) {
        if (!m_tabMotion->isAnimating())
            m_header->setTabValue(position);
    });
    connect(m_pager, &ShellPager::pageSettled, m_state, &ChatHomeWrapperState::onPageSettled);
    connect(m_pager, &ShellPager::edgeSwipe, this, &ChatHomeWrapper::openSessionsDrawer);
    m_pager->extendEdgeStripOver(m_header);

    // Logic.
    connect(m_state, &ChatHomeWrapperState::pageChanged, this, [this](int page, bool animated) {
        m_header->setCurrentPage(page);
        if (auto* connectTab = qobject_cast<ConnectHomeScreenV2*>(m_pager->page(ChatHomeWrapperState::connectPage)))
            connectTab->setActive(page == ChatHomeWrapperState::connectPage);
        // Clips play only while the reels page is the one shown.
        if (auto* reels = qobject_cast<ReelsFeedScreen*>(m_pager->page(ChatHomeWrapperState::reelsPage)))
            reels->setActive(page == ChatHomeWrapperState::reelsPage);
        if (m_pager->currentPage() == page && m_pager->position() == page)
            return;
        if (animated)
            m_pager->animateToPage(page);
        else
            m_pager->jumpToPage(page);
    });
    connect(m_state, &ChatHomeWrapperState::tabChanged, this, &ChatHomeWrapper::animateTabValue);
    connect(m_state, &ChatHomeWrapperState::profileTransition, this, &ChatHomeWrapper::onProfileTransition);
    connect(m_state, &ChatHomeWrapperState::profileChanged, this, [this] {
        m_header->setInitials(m_state->userInitials());
        m_header->setAvatarUrl(m_state->avatarUrl());
    });
    connect(m_state, &ChatHomeWrapperState::sessionChosen, this, [this] {
        // A fresh chat page for the chosen session: whatever the previous one was still loading
        // ends with it and can no longer show.
        m_pager->rebuildPage(ChatHomeWrapperState::chatPage);
    });
    connect(
        m_state, &ChatHomeWrapperState::sessionDetailRequested, this, [this](const QString& id, const QString& title) {
            appNavigator().pushNamed(
                this, QString::fromLatin1(ShellRoutes::kSessionDetailsRoute), QStringList { id, title });
        });
    connect(m_state, &ChatHomeWrapperState::signedOut, this, [this] { showSignIn(false); });

    installKeyTargets();
    qApp->installEventFilter(this);
    BanGate::attach(this, [this](bool banned) { onBanChanged(banned); });
    m_state->start();
}

ChatHomeWrapper::~ChatHomeWrapper()
{
    qApp->removeEventFilter(this);
}

ChatHomeScreen* ChatHomeWrapper::chatPage() const
{
    return qobject_cast<ChatHomeScreen*>(m_pager->page(ChatHomeWrapperState::chatPage));
}

SwipeableDismissDrawer* ChatHomeWrapper::drawer() const
{
    return m_drawer;
}

QWidget* ChatHomeWrapper::buildPage(int index)
{
    const bool active = m_state->currentPage() == index;
    switch (index) {
    case ChatHomeWrapperState::chatPage:
        return new ChatHomeScreen(
            m_state->currentSessionId().value_or(QString()), m_state->initialMessage().value_or(QString()));
    case ChatHomeWrapperState::reelsPage:
        return new ReelsFeedScreen(active);
    case ChatHomeWrapperState::connectPage:
        return new ConnectHomeScreenV2(active);
    case ChatHomeWrapperState::messagesPage:
        return new DMInboxScreen(m_state->contacts(), false);
    default:
        return new MeScreen([this] { m_state->goBackFromProfile(); });
    }
}

void ChatHomeWrapper::animateTabValue(int tab)
{
    m_tabFrom = m_header->tabValue();
    m_tabTo = tab;
    if (m_tabFrom == m_tabTo)
        return;
    m_tabMotion->forward(0.0);
}

void ChatHomeWrapper::onProfileTransition(bool toProfile, bool pill, bool blob)
{
    if (blob) {
        const QPointF tab = m_header->mapTo(this, m_header->messagesTabCentre());
        const QPointF avatar = m_header->mapTo(this, m_header->avatarCentre());
        new ShellBlob(toProfile ? tab : avatar, toProfile ? avatar : tab, toProfile, this);
    }
    if (toProfile) {
        m_avatarGlow->forward();
        if (pill)
            m_pillShrink->forward();
    } else {
        m_avatarGlow->reverse();
        // Also after a swipe: a pill shrunk by the avatar's tap comes back with the tabs.
        if (m_pillShrink->value() > 0.0)
            m_pillShrink->reverse();
    }
}

void ChatHomeWrapper::onBanChanged(bool banned)
{
    m_state->setBanned(banned);
    // The banned notice takes the pages' place: hidden, they hold no focus and take no key.
    if (banned && m_drawer) {
        m_drawer->hide();
        m_drawer->deleteLater();
    }
    m_header->setVisible(!banned);
    m_pager->setVisible(!banned);
    const int page = m_state->currentPage();
    if (auto* connectTab = qobject_cast<ConnectHomeScreenV2*>(m_pager->page(ChatHomeWrapperState::connectPage)))
        connectTab->setActive(!banned && page == ChatHomeWrapperState::connectPage);
    if (auto* reels = qobject_cast<ReelsFeedScreen*>(m_pager->page(ChatHomeWrapperState::reelsPage)))
        reels->setActive(!banned && page == ChatHomeWrapperState::reelsPage);
    if (ChatHomeScreen* chat = chatPage())
        chat->state().updatePageReference(!banned);
}

void ChatHomeWrapper::openSessionsDrawer()
{
    if (m_state->isBanned() || (m_drawer && !m_drawer->isClosing()))
        return;
    auto* panel = new SessionsDrawer([this](const SessionsData& session) { m_state->selectSessionSoon(session); },
        m_state->currentSessionId(), [this] { onNewChat(); });
    m_drawer = new SwipeableDismissDrawer(panel, ShellStyle::current().drawerWidthShare, this);
    connect(panel, &SessionsDrawer::closeRequested, m_drawer, &SwipeableDismissDrawer::close);
}

void ChatHomeWrapper::onNewChat()
{
    appNavigator().pushAndRemoveUntil(this, new ChatHomeWrapper);
}

void ChatHomeWrapper::showSignIn(bool deferred)
{
    Navigator* navigator = Navigator::of(this);
    // The check may end before the shell is on the navigator: its route is then taken once it is.
    if (!navigator && !deferred) {
        Clock::instance().schedule(0, this, [this] { showSignIn(true); });
        return;
    }
    QWidget* signIn
        = navigator ? navigator->buildRoute({ QString::fromLatin1(ShellRoutes::kSignInRoute), {} }) : nullptr;
    if (!signIn) {
        AppNotices::instance().reportSessionLost();
        return;
    }
    // The shell's own route only: the routes below it stay.
    const RouteSettings settings { QString::fromLatin1(ShellRoutes::kSignInRoute), {} };
    if (isTopScreen()) {
        navigator->pushReplacement(signIn, settings);
        return;
    }
    navigator->push(signIn, settings);
    navigator->removeRoute(this);
}

bool ChatHomeWrapper::popTopRoute()
{
    // The drawers lie over the shell's pages, below any route pushed above the shell; the sessions
    // drawer lies over the chat page's side menu.
    if (isTopScreen()) {
        if (m_drawer && !m_drawer->isClosing()) {
            m_drawer->close();
            return true;
        }
        if (ChatHomeScreen* chat = chatPage(); chat && chat->isEndDrawerOpen()) {
            chat->closeEndDrawer();
            return true;
        }
    }
    // A route that keeps itself on Escape (a progress indicator, a live room) stays.
    Navigator* navigator = Navigator::of(this);
    return navigator && navigator->maybePop();
}

bool ChatHomeWrapper::receivesKeys() const
{
    const Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return isVisible();
    // Also under routes pushed above it (for the few keys that act there), unless one of them
    // holds another shell, whose keys they are.
    bool inStack = false;
    for (int i = 0; i < navigator->depth(); ++i) {
        const NavigatorRoute* route = navigator->routeAt(i);
        const QWidget* screen = route ? route->widget() : nullptr;
        if (!screen)
            continue;
        if (screen == this || screen->isAncestorOf(this)) {
            inStack = true;
        } else if (inStack && (qobject_cast<const ChatHomeWrapper*>(screen) || screen->findChild<ChatHomeWrapper*>())) {
            return false;
        }
    }
    return inStack;
}

bool ChatHomeWrapper::isTopScreen() const
{
    const Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return true;
    const NavigatorRoute* top = navigator->topRoute();
    return top && top->widget() == this;
}

bool ChatHomeWrapper::attachmentSheetOnTop() const
{
    const Navigator* navigator = Navigator::of(this);
    const NavigatorRoute* top = navigator ? navigator->topRoute() : nullptr;
    return top && top->settings().name == ChatAttachmentPicker::routeName();
}

QCoro::Task<> ChatHomeWrapper::openAttachmentSheet(std::function<void()> onClosed)
{
    try {
        if (QPointer<ChatHomeScreen> chat = chatPage())
            co_await chat->showAttachmentPicker();
    } catch (...) {
        qDebug().noquote() << "Error in file picker: " + exceptionText(std::current_exception());
    }
    onClosed();
}

void ChatHomeWrapper::installKeyTargets()
{
    ShellKeyTargets t;
    t.hasChatPage = [this] { return chatPage() != nullptr; };
    t.isTextInputMode = [this] { return chatPage() && chatPage()->state().isTextInputMode(); };
    t.closeTextInputMode = [this] { chatPage()->state().closeTextInputMode(); };
    t.toggleTextInputMode = [this] { chatPage()->state().toggleTextInputMode(); };
    t.toggleVoiceMode = [this] { chatPage()->state().toggleVoiceModeFromShortcut(); };
    t.isEditingText = [] {
        QWidget* focus = QApplication::focusWidget();
        return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus)
            || qobject_cast<QPlainTextEdit*>(focus);
    };
    t.showAttachmentPicker = [this](std::function<void()> onClosed) { openAttachmentSheet(std::move(onClosed)); };
    t.closeAttachmentPicker = [this] {
        if (!attachmentSheetOnTop())
            return false;
        Navigator::of(this)->pop();
        return true;
    };
    t.connectHandleKey = [this](int key) {
        auto* connectTab = qobject_cast<ConnectHomeScreenV2*>(m_pager->page(ChatHomeWrapperState::connectPage));
        return connectTab && connectTab->handleGlobalKey(key);
    };
    t.popTopRoute = [this] { return popTopRoute(); };
    t.openStandaloneInbox = [this] { appNavigator().push(this, new DMInboxScreen(m_state->contacts(), true)); };
    m_state->setKeyTargets(std::move(t));
}

bool ChatHomeWrapper::isSideMenuOnTop() const
{
    if (!isTopScreen() || m_state->isBanned() || m_state->currentPage() != ChatHomeWrapperState::chatPage
        || (m_drawer && !m_drawer->isClosing()))
        return false;
    ChatHomeScreen* chat = chatPage();
    return chat && chat->isEndDrawerOpen();
}

bool ChatHomeWrapper::eventFilter(QObject* watched, QEvent* event)
{
    // The side menu's scaffold closes on Escape by a shortcut, which would act before the key
    // press reaches this filter and so outside the debounce: the press comes here instead.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_Escape || key->isAutoRepeat() || !widget || widget->window() != window()
            || !receivesKeys() || !isSideMenuOnTop())
            return false;
        key->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress || !receivesKeys())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return false;
    // The same event travelling on from the widget that ignored it to that widget's parent. A new
    // event may reuse the old one's address and time (synthesised events carry none): it reaches
    // its first receiver, which is not the parent of the last one the old event reached.
    const bool travelling
        = event == m_lastKeyEvent && key->timestamp() == m_lastKeyTime && m_lastKeyParent && widget == m_lastKeyParent;
    m_lastKeyEvent = event;
    m_lastKeyTime = key->timestamp();
    m_lastKeyParent = widget->parentWidget();
    if (travelling)
        return false;
    // Keys belong to the screen the user sees. Under a screen pushed above the shell, and under
    // the sessions drawer or the chat page's side menu, only Ctrl+F and Escape are the shell's: a
    // second Escape within the debounce does nothing, the first closes the drawer or is the
    // screen's (the navigator closes it, once, unless it answers Escape itself). The photo sheet
    // the "+" shortcut opened closes again with "+", "=" or Escape.
    if (!isTopScreen()) {
        const bool sheetKey
            = (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Equal || key->key() == Qt::Key_Plus)
            && m_state->isFilePickerOpen() && attachmentSheetOnTop();
        return m_state->handleKey(key->key(), key->modifiers(),
            sheetKey ? ChatHomeWrapperState::Cover::none : ChatHomeWrapperState::Cover::screen);
    }
    // The chat page's side menu lies above the pages as the sessions drawer does.
    if ((m_drawer && !m_drawer->isClosing()) || isSideMenuOnTop())
        return m_state->handleKey(key->key(), key->modifiers(), ChatHomeWrapperState::Cover::drawer);
    return m_state->handleKey(key->key(), key->modifiers());
}

void ChatHomeWrapper::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ShellStyle::current().page);
}
