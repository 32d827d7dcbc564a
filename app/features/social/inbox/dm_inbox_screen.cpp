#include "app/features/social/inbox/dm_inbox_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_list_model.h"
#include "app/features/social/inbox/dm_inbox_list_view.h"
#include "app/features/social/inbox/dm_inbox_style.h"
#include "app/features/social/inbox/pull_to_refresh.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// How far below its place the content starts its entry, as a share of its height.
constexpr double kInboxEntryRise = 0.12;

QLabel* inboxTitle(const DmInboxStyle& s, QWidget* parent)
{
    auto* title = new QLabel(QStringLiteral("Messages"), parent);
    title->setObjectName(QStringLiteral("dmInboxTitle"));
    title->setFont(s.title.font());
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, s.title.color);
    title->setPalette(palette);
    return title;
}

} // namespace

DMInboxScreen::DMInboxScreen(QVariantList contacts, bool isStandalone, QWidget* parent)
    : DMInboxScreen(std::move(contacts), isStandalone, true)
{
    setParent(parent);
}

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
    column->addWidget(buildTopBar());

    m_list = new DmInboxListView(m_model, m_content);
    m_list->setKeyHandler([this](int key) { return m_controller->handleKey(key); });
    auto* card = TalvioTheme::glassCard(m_list, QMargins(0, 8, 0, 8), QMargins(), s.cardRadius);
    card->setParent(m_content);
    m_card = card;
    auto* cardRow = new QVBoxLayout;
    cardRow->setContentsMargins(s.sideMargin, 4, s.sideMargin, s.sideMargin);
    cardRow->addWidget(card);
    column->addLayout(cardRow, 1);

    m_loading = new CircularProgressIndicator(s.accent, 4.0, 36.0, m_list);
    m_loading->setObjectName(QStringLiteral("dmInboxLoading"));

    connect(m_controller, &DMInboxController::changed, this, &DMInboxScreen::render);
    connect(m_controller, &DMInboxController::openConversation, this,
        [this](const DmConversationArgs& args) { openConversation(args); });
    connect(m_list, &DmInboxListView::rowActivated, m_controller, &DMInboxController::openRow);
    connect(m_list->pullToRefresh(), &PullToRefresh::triggered, this, &DMInboxScreen::onPull);
    render();
    if (!live)
        return;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, m_controller, [this](Qt::ApplicationState state) {
            m_controller->didChangeAppLifecycleState(appLifecycleStateOf(state));
        });
    }
    m_controller->start();
}

DMInboxScreen::~DMInboxScreen() = default;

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
    m_friendsButton = new DmIconButton(MaterialIcon::people_outline, 40, 22, bar);
    m_friendsButton->setObjectName(QStringLiteral("dmInboxFriends"));
    m_friendsButton->setToolTip(QStringLiteral("Friends"));
    m_friendsButton->setColor(s.icon);
    connect(m_friendsButton, &QAbstractButton::clicked, this, &DMInboxScreen::openFriends);
    if (isStandalone) {
        auto* back = new DmIconButton(MaterialIcon::arrow_back_ios_new, 40, 20, bar);
        back->setObjectName(QStringLiteral("dmInboxBack"));
        back->setColor(s.icon);
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop();
        });
        // The title centred in the space between the back arrow and the buttons.
        auto* spacer = new QWidget(bar);
        spacer->setFixedSize(40, 40);
        title->setAlignment(Qt::AlignCenter);
        row->addWidget(back);
        row->addWidget(title, 1);
        row->addWidget(spacer);
    } else {
        row->addSpacing(4);
        row->addWidget(title);
        row->addStretch(1);
    }
    row->addWidget(m_friendsButton);
    return bar;
}

void DMInboxScreen::render()
{
    const DMInboxController& c = *m_controller;
    m_model->setRows(DmInboxListModel::rowsOf(c));
    m_loading->setVisible(c.view() == DMInboxController::View::loading);
    m_loading->move(
        (m_list->width() - m_loading->sizeHint().width()) / 2, (m_list->height() - m_loading->sizeHint().height()) / 2);
    const bool searching = !c.searchQuery().isEmpty();
    const QString nothing
        = searching ? QStringLiteral("No conversations found") : QStringLiteral("No conversations yet");
    switch (c.view()) {
    case DMInboxController::View::loading:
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
    if (m_pulled && !c.isRefreshing())
        m_pulled = false;
    m_list->pullToRefresh()->setRefreshing(m_pulled);
    m_list->viewport()->update();
}

void DMInboxScreen::onPull()
{
    m_pulled = true;
    m_controller->loadChannels();
    render();
}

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
    appNavigator().push(this, new FriendsScreen(0));
}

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
    QWidget::resizeEvent(event);
    layoutContent();
}

void DMInboxScreen::layoutContent()
{
    const int rise = int(kInboxEntryRise * height() * (1.0 - m_entry));
    m_content->setGeometry(0, rise, width(), height());
    m_loading->move(
        (m_list->width() - m_loading->sizeHint().width()) / 2, (m_list->height() - m_loading->sizeHint().height()) / 2);
}

void DMInboxScreen::refreshCardBackdrop()
{
    // The backdrop follows the card's own moves only; the entry moved the card's parent.
    QMoveEvent move(m_card->pos(), m_card->pos());
    QCoreApplication::sendEvent(m_card, &move);
}

void DMInboxScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_entered)
        return;
    m_entered = true;
    // The content fades in and rises into place once, easing out; the effect goes when done.
    auto* fade = new QGraphicsOpacityEffect(m_content);
    fade->setOpacity(0.0);
    m_content->setGraphicsEffect(fade);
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
            m_content->setGraphicsEffect(nullptr);
            layoutContent();
            refreshCardBackdrop();
            entry->deleteLater();
        }
    });
    entry->forward();
}
