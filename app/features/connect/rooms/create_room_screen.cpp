/*
 * Joins a name form and a created view, stacked in a fading switcher, to a controller that holds
 * the state of the room. The form's request goes to the controller, whose changed signal comes
 * back to render(), and render() moves to the created view once a room code exists. Copying,
 * sharing and closing read the code, link and id from the controller when the user clicks. Sharing
 * and opening the setup page are coroutines, so the screen may be gone by the time their waits
 * end.
 */
#include "app/features/connect/rooms/create_room_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/features/connect/map/glyph_button.h"
#include "app/features/connect/rooms/create_room_controller.h"
#include "app/features/connect/rooms/create_room_created_view.h"
#include "app/features/connect/rooms/create_room_form.h"
#include "app/features/connect/rooms/fade_switcher.h"
#include "app/features/connect/rooms/room_views.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/widgets/app_share.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

CreateRoomScreen::CreateRoomScreen(QWidget* parent)
    : QWidget(parent)
    , m_style(RoomsStyle::current())
    , m_controller(new CreateRoomController(this))
{
    const RoomsStyle& s = m_style;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    // The colour is captured by value because the glyph is painted long after the constructor's
    // locals are gone.
    const QColor icon = s.icon;
    auto* back = new GlyphButton(
        [icon](QPainter& p, const QRectF& r) { MaterialIcons::paint(p, r, MaterialIcon::arrow_back, icon); }, 44, 24,
        this);
    // The empty braces become an invalid QVariant, the same result "Done" gives if the controller
    // has no room id.
    connect(back, &QAbstractButton::clicked, this, [this] { close({}); });
    bar->addWidget(back);
    QLabel* title = roomLabel(QStringLiteral("Create Group"), s.title, this, true);
    bar->addWidget(title, 1);
    // Balances the back button so the title sits in the middle.
    bar->addSpacing(44);
    layout->addLayout(bar);

    m_body = new FadeSwitcher(kViewFadeMs, this);
    m_form = new CreateRoomForm(s, m_body);
    m_created = new CreateRoomCreatedView(s, m_body);
    m_body->addWidget(m_form);
    m_body->addWidget(m_created);
    m_body->setCurrentWidget(m_form);
    layout->addWidget(m_body, 1);

    // The text goes to the controller as typed, while groupName() trims it for the created view
    // and the invitation.
    connect(
        m_form, &CreateRoomForm::createRequested, this, [this] { m_controller->create(m_form->nameField()->text()); });
    connect(m_form, &CreateRoomForm::learnMoreRequested, this, &CreateRoomScreen::launchSetup);
    connect(m_created, &CreateRoomCreatedView::copyCodeRequested, this, &CreateRoomScreen::copyCode);
    connect(m_created, &CreateRoomCreatedView::copyLinkRequested, this, &CreateRoomScreen::copyLink);
    connect(m_created, &CreateRoomCreatedView::shareRequested, this, &CreateRoomScreen::share);
    connect(m_created, &CreateRoomCreatedView::doneRequested, this,
        [this] { close(m_controller->roomId() ? QVariant(*m_controller->roomId()) : QVariant()); });
    connect(m_controller, &CreateRoomController::changed, this, &CreateRoomScreen::render);
    connect(m_controller, &CreateRoomController::snackBar, this, &CreateRoomScreen::showSnackBar);
    // The celebration has its own signal because render() may run several times with a room code
    // set.
    connect(m_controller, &CreateRoomController::created, m_created, &CreateRoomCreatedView::celebrate);
    render();
}

bool CreateRoomScreen::isCreatedShown() const
{
    return m_body->currentWidget() == m_created;
}

QString CreateRoomScreen::groupName() const
{
    return m_form->nameField()->text().trimmed();
}

// Safe to repeat on each change: switchTo() returns early when the created view is already shown.
// There is no branch back to the form, so a screen that has created its room stays on the created
// view.
void CreateRoomScreen::render()
{
    m_form->setCreating(m_controller->isCreating());
    if (m_controller->roomCode()) {
        m_created->showRoom(groupName(), *m_controller->roomCode());
        m_body->switchTo(m_created);
    }
}

void CreateRoomScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_style.page);
}

void CreateRoomScreen::copyCode()
{
    if (!m_controller->roomCode())
        return;
    QGuiApplication::clipboard()->setText(*m_controller->roomCode());
    HapticFeedback::lightImpact();
    showSnackBar(QStringLiteral("Group code copied!"));
}

void CreateRoomScreen::copyLink()
{
    if (!m_controller->roomLink())
        return;
    QGuiApplication::clipboard()->setText(*m_controller->roomLink());
    HapticFeedback::lightImpact();
    showSnackBar(QStringLiteral("Link copied!"));
}

QCoro::Task<> CreateRoomScreen::share()
{
    if (!m_controller->roomLink() || !m_controller->roomCode())
        co_return;
    // The wait lasts as long as the sharing does, and the user may close the screen meanwhile. The
    // name, link and code are read before the wait starts; after it the guard must be tested
    // before any member is used.
    QPointer<CreateRoomScreen> self(this);
    HapticFeedback::lightImpact();
    // Where the desktop has no share sheet the invitation goes to the clipboard, and the user is told.
    const SharePlugin::Outcome outcome = co_await AppShare::text(
        CreateRoomController::shareText(groupName(), *m_controller->roomLink(), *m_controller->roomCode()),
        QStringLiteral("Join my Talvio group"));
    if (self && !AppShare::invitationNotice(outcome).isEmpty())
        showSnackBar(AppShare::invitationNotice(outcome));
}

QCoro::Task<> CreateRoomScreen::launchSetup()
{
    HapticFeedback::lightImpact();
    // The launcher outlives the screen, which nothing here touches after the first wait.
    UrlLauncher* launcher = PluginRegistry::instance().find<UrlLauncher>();
    // Without a registered launcher the tap does nothing beyond the haptic tick, and a URL that
    // cannot be opened is passed over just as quietly.
    if (!launcher)
        co_return;
    const QUrl url(CreateRoomController::setupUrl());
    const bool openable = co_await launcher->canLaunch(url);
    if (openable)
        co_await launcher->launch(url);
}

void CreateRoomScreen::showSnackBar(const QString& message)
{
    showRoomSnackBar(this, message, m_style.snackBar, m_style.onAccent);
}

void CreateRoomScreen::close(const QVariant& result)
{
    // pop() names no screen, so this one must be on top first. A late "Done" or back click could
    // otherwise close whatever screen had been put above it.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop(result);
}
