#include "app/features/call/desktop_video_room_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/features/call/call_overlay_style.h"
#include "app/features/call/video_connecting_transition.h"
#include "app/platform/meeting_page_host.h"
#include "app/services/connect/video_chat_flow.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QLabel>
#include <QVBoxLayout>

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
    , m_connecting(new VideoConnectingTransition(false, this))
    , m_errorView(new QWidget(this))
    , m_errorText(new QLabel(m_errorView))
{
    setVideoChatFlowActive(true);
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style.connectingPage);
    setPalette(palette);

    m_errorView->setAutoFillBackground(true);
    m_errorView->setPalette(palette);
    auto* errorLayout = new QVBoxLayout(m_errorView);
    errorLayout->addStretch();
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setFont(style.help.font());
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.help.color)));
    errorLayout->addWidget(m_errorText);
    auto* back = new AppButton(QStringLiteral("Go Back"), [this] { close(); });
    errorLayout->addWidget(back, 0, Qt::AlignHCenter);
    errorLayout->addStretch();

    connect(m_controller, &DesktopVideoRoomController::changed, this, &DesktopVideoRoomScreen::render);
    connect(m_controller, &DesktopVideoRoomController::closeRequested, this, &DesktopVideoRoomScreen::close);
    m_controller->initWebView();
    if (MeetingPageHost* page = m_controller->page()) {
        page->view()->setParent(this);
        page->view()->lower();
        page->view()->show();
    }
    render();
}

DesktopVideoRoomScreen::~DesktopVideoRoomScreen()
{
    setVideoChatFlowActive(false);
}

void DesktopVideoRoomScreen::render()
{
    m_connecting->setVisible(m_controller->isConnecting());
    m_errorView->setVisible(m_controller->errorMessage().has_value());
    m_errorText->setText(m_controller->errorMessage().value_or(QString()));
    m_connecting->raise();
    m_errorView->raise();
}

void DesktopVideoRoomScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (MeetingPageHost* page = m_controller->page())
        page->view()->setGeometry(rect());
    m_connecting->setGeometry(rect());
    m_errorView->setGeometry(rect());
}

void DesktopVideoRoomScreen::close()
{
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}
