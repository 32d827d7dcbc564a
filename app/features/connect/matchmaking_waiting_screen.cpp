#include "app/features/connect/matchmaking_waiting_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/screens/call/desktop_video_room_screen.h"
#include "app/screens/call/video_room_screen_v2.h"
#include "app/utils/check_connectivity.h"
#include "app/widgets/common_functions.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

MatchmakingWaitingScreen::MatchmakingWaitingScreen(
    MatchmakingWaitingOptions options, MatchmakingService* service, QWidget* parent)
    : QWidget(parent)
    , m_controller(new MatchmakingWaitingController(std::move(options), service, this))
    , m_title(new QLabel(this))
    , m_detail(new QLabel(this))
    , m_primary(new QPushButton(this))
    , m_secondary(new QPushButton(this))
{
    setObjectName(QStringLiteral("MatchmakingWaitingScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    for (QWidget* part : std::initializer_list<QWidget*> { m_title, m_detail, m_primary, m_secondary })
        layout->addWidget(part, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_controller, &MatchmakingWaitingController::changed, this, &MatchmakingWaitingScreen::render);
    connect(m_controller, &MatchmakingWaitingController::toastRequested, this,
        [](const QString& message) { CommonFunction::showToast(message); });
    connect(m_controller, &MatchmakingWaitingController::closeRequested, this, &MatchmakingWaitingScreen::close);
    connect(m_controller, &MatchmakingWaitingController::desktopRoomRequested, this,
        &MatchmakingWaitingScreen::openDesktopRoom);
    connect(
        m_controller, &MatchmakingWaitingController::mockRoomRequested, this, &MatchmakingWaitingScreen::openMockRoom);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        MatchmakingWaitingController& logic = *m_controller;
        if (logic.showIdlePrompt())
            logic.confirmStillHere();
        else if (logic.currentState() == MatchmakingState::matchPreview)
            logic.acceptMatch();
        else if (logic.currentState() == MatchmakingState::timeout || logic.currentState() == MatchmakingState::error)
            logic.retry(CheckConnectivity::isNetworkConnected());
    });
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        MatchmakingWaitingController& logic = *m_controller;
        switch (logic.currentState()) {
        case MatchmakingState::searching:
            logic.cancelMatchmaking();
            return;
        case MatchmakingState::matchPreview:
            if (logic.showIdlePrompt())
                logic.kickToHome();
            else
                logic.skipMatch();
            return;
        case MatchmakingState::waitingForPartner:
            logic.skipMatch();
            return;
        case MatchmakingState::matchFound:
            logic.leaveFinishedParty();
            return;
        case MatchmakingState::timeout:
        case MatchmakingState::error:
            logic.goBack();
            return;
        }
    });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::applicationStateChanged, m_controller, [this](Qt::ApplicationState state) {
                m_controller->didChangeAppLifecycleState(appLifecycleStateOf(state));
            });
    }
    render();
}

MatchmakingWaitingScreen::~MatchmakingWaitingScreen() = default;

void MatchmakingWaitingScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame, as the party screen's match and the requeue notice expect.
    QTimer::singleShot(0, m_controller, [this] { m_controller->start(); });
}

void MatchmakingWaitingScreen::render()
{
    const MatchmakingWaitingController& logic = *m_controller;
    const QVariantMap& match = logic.matchData();
    QString title;
    QString detail;
    QString primary;
    QString secondary;
    if (logic.showIdlePrompt()) {
        title = QStringLiteral("Are you still there?");
        primary = QStringLiteral("I'm here!");
        secondary = QStringLiteral("Exit Matching");
    } else {
        switch (logic.currentState()) {
        case MatchmakingState::searching:
            title = QStringLiteral("Finding your match...");
            detail = QStringLiteral("%1 s").arg(logic.waitTimeSeconds());
            secondary = QStringLiteral("Cancel");
            break;
        case MatchmakingState::matchPreview:
            title = match.value(QStringLiteral("name")).toString();
            detail = logic.partnerAccepted() ? QStringLiteral("They've accepted!")
                                             : QStringLiteral("%1 s").arg(logic.countdownRemaining());
            primary = QStringLiteral("Accept");
            secondary = QStringLiteral("Skip");
            break;
        case MatchmakingState::waitingForPartner:
            title = QStringLiteral("Waiting for your match...");
            if (logic.isPartyMatch())
                detail = QStringLiteral("%1/%2").arg(logic.acceptedCount()).arg(logic.totalParticipants());
            secondary = QStringLiteral("Cancel");
            break;
        case MatchmakingState::matchFound:
            title = QStringLiteral("It's a match!");
            if (logic.isPartyMatch())
                secondary = QStringLiteral("Back to party");
            break;
        case MatchmakingState::timeout:
            title = QStringLiteral("No match found");
            primary = QStringLiteral("Try Again");
            secondary = QStringLiteral("Go Back");
            break;
        case MatchmakingState::error:
            title = logic.errorMessage().value_or(QStringLiteral("Something went wrong"));
            primary = QStringLiteral("Retry");
            secondary = QStringLiteral("Go Back");
            break;
        }
    }
    m_title->setText(title);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    m_primary->setText(primary);
    m_primary->setVisible(!primary.isEmpty());
    m_secondary->setText(secondary);
    m_secondary->setVisible(!secondary.isEmpty());
}

void MatchmakingWaitingScreen::close()
{
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}

void MatchmakingWaitingScreen::openDesktopRoom(const MatchedRoom& room)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    navigator->pushReplacement(new DesktopVideoRoomScreen(
        room.roomId, room.token, room.matchedUserId, room.firstName, room.isVerified, room.isPrivateRoom));
}

void MatchmakingWaitingScreen::openMockRoom()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushReplacement(new VideoRoomScreenV2);
}
