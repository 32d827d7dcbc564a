/*
 * Stacks three full-size layers, the meeting page at the bottom, the connecting view and the error
 * view, and shows them according to the controller's state. The controller does the work and
 * reports through two signals: changed leads to render(), closeRequested to close(). The overlay
 * views must exist and the signals be connected before initWebView(), because that call can fail
 * at once and trigger render().
 */
#include "app/features/call/desktop_video_room_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/features/call/desktop_room/desktop_room_style.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/platform/meeting_page_host.h"
#include "app/services/connect/video_chat_flow.h"

// The public members copy the parameters, which are then moved into the controller's inputs. This
// works because members are initialised in order of declaration and m_controller is declared after
// them.
DesktopVideoRoomScreen::DesktopVideoRoomScreen(QString roomId, QString token, std::optional<QString> matchedUserId,
    std::optional<QString> partnerName, bool isVerified, bool isPrivateRoom, QWidget* parent)
    : QWidget(parent)
    , roomId(roomId)
    , token(token)
    , matchedUserId(matchedUserId)
    , partnerName(partnerName)
    , isVerified(isVerified)
    , isPrivateRoom(isPrivateRoom)
    , m_controller(new DesktopVideoRoomController({ std::move(roomId), std::move(token), std::move(matchedUserId),
                                                      std::move(partnerName), isVerified, isPrivateRoom },
          this))
    , m_connecting(new DesktopRoomConnectingView(this))
    , m_errorView(new DesktopRoomErrorView([this] { goBack(); }, this))
{
    setVideoChatFlowActive(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DesktopRoomStyle::standard().callBackground);
    setPalette(palette);

    connect(m_controller, &DesktopVideoRoomController::changed, this, &DesktopVideoRoomScreen::render);
    connect(m_controller, &DesktopVideoRoomController::closeRequested, this, &DesktopVideoRoomScreen::close);
    m_controller->initWebView();
    // There is no page when no web view could be made; the error view then stands alone.
    if (MeetingPageHost* page = m_controller->page()) {
        // setParent() hides a widget, so show() has to follow it. lower() puts the page under the
        // two overlay views created earlier.
        page->view()->setParent(this);
        page->view()->lower();
        page->view()->show();
    }
    // A start without errors emits no changed signal, so the first state is drawn here.
    render();
}

DesktopVideoRoomScreen::~DesktopVideoRoomScreen()
{
    setVideoChatFlowActive(false);
}

// An error hides the connecting view whatever isConnecting() says. With neither an error nor
// connecting, both overlays are hidden and the page is visible.
void DesktopVideoRoomScreen::render()
{
    const std::optional<QString>& error = m_controller->errorMessage();
    m_errorView->setVisible(error.has_value());
    m_errorView->setMessage(error.value_or(QString()));
    m_connecting->setVisible(!error && m_controller->isConnecting());
    m_connecting->raise();
    m_errorView->raise();
}

// No layout manages the children, so each layer is given the full area here.
void DesktopVideoRoomScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (MeetingPageHost* page = m_controller->page())
        page->view()->setGeometry(rect());
    m_connecting->setGeometry(rect());
    m_errorView->setGeometry(rect());
}

// Pops only while this screen is the current one, so a request that comes when another screen is
// on top does not close that screen.
void DesktopVideoRoomScreen::close()
{
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}

void DesktopVideoRoomScreen::goBack()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->popUntil([navigator](const NavigatorRoute& route) { return navigator->isFirst(route); });
}
