#include "app/features/connect/matchmaking_waiting_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/core/random/random_source.h"
#include "app/features/call/desktop_video_room_screen.h"
#include "app/features/connect/matchmaking_waiting_style.h"
#include "app/features/connect/peep/peep_views.h"
#include "app/features/connect/requeue_notice.h"
#include "app/features/connect/searching_backdrop.h"
#include "app/features/connect/searching_view.h"
#include "app/features/connect/waiting_prompt_view.h"
#include "app/screens/call/video_room_screen_v2.h"
#include "app/utils/check_connectivity.h"
#include "app/widgets/common_functions.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

MatchmakingWaitingScreen::MatchmakingWaitingScreen(
    MatchmakingWaitingOptions options, MatchmakingService* service, QWidget* parent)
    : QWidget(parent)
    , m_controller(new MatchmakingWaitingController(std::move(options), service, this))
    , m_plain(new QWidget(this))
    , m_title(new QLabel(m_plain))
    , m_detail(new QLabel(m_plain))
{
    // Made once per screen, so a return to searching keeps the same particles.
    m_particles = SearchingBackdrop::generateParticles(*RandomSource::system());
    setObjectName(QStringLiteral("MatchmakingWaitingScreen"));
    setFocusPolicy(Qt::StrongFocus);
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, style.page);
    setPalette(page);
    m_primary = new FilledButton(
        QString(), [this] { onPrimary(); }, style.primaryButton, m_plain);
    m_secondary = new FilledButton(
        QString(), [this] { onSecondary(); }, style.secondaryButton, m_plain);
    m_peep = new FilledButton(
        QStringLiteral("Peep"), [this] { m_controller->peepMatch(); }, style.secondaryButton, m_plain);
    m_peep->setObjectName(QStringLiteral("waitingPeep"));
    m_primary->setObjectName(QStringLiteral("waitingPrimary"));
    m_secondary->setObjectName(QStringLiteral("waitingSecondary"));
    for (const auto& [label, text] : { std::pair { m_title, style.headline }, std::pair { m_detail, style.detail } }) {
        label->setFont(text.font());
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, text.color);
        label->setPalette(colours);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    m_title->setObjectName(QStringLiteral("waitingTitle"));
    m_detail->setObjectName(QStringLiteral("waitingDetail"));

    auto* column = new QWidget(m_plain);
    column->setFixedWidth(style.columnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(style.spacing);
    columnLayout->addStretch();
    columnLayout->addWidget(m_title);
    columnLayout->addWidget(m_detail);
    m_peepMount = new PeepViewMount(this);
    columnLayout->addWidget(m_peepMount->selfieIndicator());
    columnLayout->addStretch();
    columnLayout->addWidget(m_peep);
    columnLayout->addSpacing(style.buttonGap - style.spacing);
    columnLayout->addWidget(m_primary);
    columnLayout->addSpacing(style.buttonGap - style.spacing);
    columnLayout->addWidget(m_secondary);
    auto* plainLayout = new QVBoxLayout(m_plain);
    plainLayout->setContentsMargins(style.pagePadding);
    plainLayout->addWidget(column, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plain);

    connect(m_controller, &MatchmakingWaitingController::changed, this, &MatchmakingWaitingScreen::render);
    connect(m_controller, &MatchmakingWaitingController::toastRequested, this,
        [](const QString& message) { CommonFunction::showToast(message); });
    connect(m_controller, &MatchmakingWaitingController::closeRequested, this, &MatchmakingWaitingScreen::close);
    connect(m_controller, &MatchmakingWaitingController::desktopRoomRequested, this,
        &MatchmakingWaitingScreen::openDesktopRoom);
    connect(
        m_controller, &MatchmakingWaitingController::mockRoomRequested, this, &MatchmakingWaitingScreen::openMockRoom);
    connect(m_controller, &MatchmakingWaitingController::requeueNoticeRequested, this,
        &MatchmakingWaitingScreen::showRequeueMessage);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::applicationStateChanged, m_controller, [this](Qt::ApplicationState state) {
                m_controller->didChangeAppLifecycleState(appLifecycleStateOf(state));
            });
    }
    render();
}

void MatchmakingWaitingScreen::onPrimary()
{
    MatchmakingWaitingController& logic = *m_controller;
    if (logic.showIdlePrompt())
        logic.confirmStillHere();
    else if (logic.currentState() == MatchmakingState::matchPreview)
        logic.acceptMatch();
    else if (logic.currentState() == MatchmakingState::timeout || logic.currentState() == MatchmakingState::error)
        logic.retry(CheckConnectivity::isNetworkConnected());
}

void MatchmakingWaitingScreen::onSecondary()
{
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

QString MatchmakingWaitingScreen::contentKey() const
{
    const MatchmakingWaitingController& logic = *m_controller;
    if (logic.showIdlePrompt())
        return QStringLiteral("idleCheck");
    switch (logic.currentState()) {
    case MatchmakingState::error:
        return QStringLiteral("error");
    case MatchmakingState::timeout:
        return QStringLiteral("timeout");
    case MatchmakingState::matchFound:
        return QStringLiteral("matchFound");
    case MatchmakingState::waitingForPartner:
        return logic.isPartyMatch() ? QStringLiteral("party_waiting") : QStringLiteral("waitingForPartner");
    case MatchmakingState::matchPreview:
        return logic.isPartyMatch() ? QStringLiteral("party_match_preview") : QStringLiteral("matchPreview");
    case MatchmakingState::searching:
        return QStringLiteral("searching");
    }
    return QStringLiteral("searching");
}

QWidget* MatchmakingWaitingScreen::buildView(const QString& key)
{
    MatchmakingWaitingController& logic = *m_controller;
    if (key == QLatin1String("searching")) {
        // Made anew each time searching starts again, so its avatar rows start from rest.
        m_searchingView = new SearchingView(logic, m_particles, this);
        return m_searchingView;
    }
    const auto retry = [this] { m_controller->retryNow(); };
    const auto goBack = [this] { m_controller->goBack(); };
    if (key == QLatin1String("timeout")) {
        return new WaitingPromptView(
            { .glyph = WaitingPromptView::Glyph::hourglass,
                .title = QStringLiteral("No Match Found"),
                .body = QStringLiteral("Everyone seems busy right now.\nTry again in a moment!"),
                .primary = QStringLiteral("Try Again"),
                .onPrimary = retry,
                .secondary = QStringLiteral("Go Back"),
                .onSecondary = goBack },
            this);
    }
    if (key == QLatin1String("error")) {
        return new WaitingPromptView({ .glyph = WaitingPromptView::Glyph::wifiOff,
                                         .alarm = true,
                                         .title = QStringLiteral("Connection Error"),
                                         .body = logic.errorMessage().value_or(
                                             QStringLiteral("Something went wrong.\nPlease check your connection.")),
                                         .primary = QStringLiteral("Retry"),
                                         .onPrimary = retry,
                                         .secondary = QStringLiteral("Go Back"),
                                         .onSecondary = goBack },
            this);
    }
    if (key == QLatin1String("idleCheck")) {
        return new WaitingPromptView({ .glyph = WaitingPromptView::Glyph::question,
                                         .title = QStringLiteral("Are you still there?"),
                                         .body = QStringLiteral("Tap below to continue matching"),
                                         .primary = QStringLiteral("I'm here!"),
                                         .onPrimary = [this] { m_controller->confirmStillHere(); },
                                         .secondary = QStringLiteral("Exit Matching"),
                                         .onSecondary = [this] { m_controller->kickToHome(); } },
            this);
    }
    // The views still to come keep the plain page.
    return nullptr;
}

void MatchmakingWaitingScreen::showView(const QString& key)
{
    if (key == m_viewKey)
        return;
    m_viewKey = key;
    m_searchingView = nullptr;
    delete m_view;
    m_view = buildView(key);
    m_plain->setVisible(!m_view);
    if (m_view) {
        m_view->setObjectName(key);
        layout()->addWidget(m_view);
    }
}

// Behind every view but the searching one: a brand glow from the upper right and a dark magenta
// one from the lower left, then the theme's scrim.
void MatchmakingWaitingScreen::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_searchingView)
        return;
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    QPainter painter(this);
    const double reach = std::max(width(), height()) * 0.8;
    const auto glow = [&](QPointF centre, QColor color, double opacity) {
        QRadialGradient gradient(centre, reach);
        color.setAlphaF(opacity);
        gradient.setColorAt(0, color);
        color.setAlphaF(0);
        gradient.setColorAt(1, color);
        painter.fillRect(rect(), gradient);
    };
    glow(QPointF(width(), 0), style.brand, style.glowTopRight);
    glow(QPointF(0, height()), style.darkMagenta, style.glowBottomLeft);
    painter.fillRect(rect(), style.scrim);
}

void MatchmakingWaitingScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return QWidget::keyPressEvent(event);
    m_controller->onSystemBack();
}

void MatchmakingWaitingScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::BackButton)
        return QWidget::mousePressEvent(event);
    m_controller->onSystemBack();
}

void MatchmakingWaitingScreen::render()
{
    const MatchmakingWaitingController& logic = *m_controller;
    showView(contentKey());
    m_peepMount->sync(logic.peepViewState());
    if (m_searchingView)
        m_searchingView->refresh();
    if (m_view)
        return;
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
            title = logic.currentTip();
            detail = logic.waitTimeSeconds() < 60
                ? QStringLiteral("%1s").arg(logic.waitTimeSeconds())
                : QStringLiteral("%1m %2s").arg(logic.waitTimeSeconds() / 60).arg(logic.waitTimeSeconds() % 60);
            secondary = QStringLiteral("Cancel");
            break;
        case MatchmakingState::matchPreview:
            title = match.value(QStringLiteral("name")).toString();
            detail = logic.partnerAccepted() ? QStringLiteral("They've accepted!")
                                             : QStringLiteral("%1s").arg(logic.countdownRemaining());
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
    const bool soloPreview
        = !logic.showIdlePrompt() && logic.currentState() == MatchmakingState::matchPreview && !logic.isPartyMatch();
    m_peep->setVisible(soloPreview);
    m_peep->setDisabledFlag(logic.peepsRemaining() == 0);
}

void MatchmakingWaitingScreen::close()
{
    dismissRequeueNotice();
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}

void MatchmakingWaitingScreen::openDesktopRoom(const MatchedRoom& room)
{
    dismissRequeueNotice();
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    navigator->pushReplacement(new DesktopVideoRoomScreen(
        room.roomId, room.token, room.matchedUserId, room.firstName, room.isVerified, room.isPrivateRoom));
}

void MatchmakingWaitingScreen::openMockRoom()
{
    dismissRequeueNotice();
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushReplacement(new VideoRoomScreenV2);
}

// Over the searching screen after a call whose partner never came.
void MatchmakingWaitingScreen::showRequeueMessage()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator || m_requeueNotice)
        return;
    auto* notice = new RequeueNotice;
    m_requeueNotice = notice;
    navigator->pushPopup(notice, PopupRouteOptions {});
    // The notice may outlive the screen when the stack is cut beneath it.
    ClockTimer::singleShot(kRequeueNoticeMs, notice, [screen = QPointer(this)] {
        if (screen)
            screen->dismissRequeueNotice();
    });
}

RequeueNotice* MatchmakingWaitingScreen::requeueNotice() const
{
    return m_requeueNotice;
}

void MatchmakingWaitingScreen::dismissRequeueNotice()
{
    Navigator* navigator = Navigator::of(this);
    if (m_requeueNotice && navigator && navigator->topRoute() && navigator->topRoute()->widget() == m_requeueNotice)
        navigator->pop();
}
