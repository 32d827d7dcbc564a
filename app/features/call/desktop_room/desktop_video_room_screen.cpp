/*
 * Runs the one-to-one video call screen by turning the state of a controller and a features object
 * into a hand-placed stack of widgets. Both objects signal a change, and render() then copies
 * their state into the layers, remakes the bars whose inputs differ and ends in place(), which
 * sets the geometry and the stacking. Taps go the other way, into the controller or the features,
 * and come back as another render. The room is left through controller signals or the error view,
 * which are turned into navigator calls. The constructor makes the layers before it connects
 * render(), since render() uses them without null checks.
 */
#include "app/features/call/desktop_room/desktop_video_room_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/features/call/coach/ai_assistant_button.h"
#include "app/features/call/coach/ai_assistant_overlay.h"
#include "app/features/call/coach/coach_style.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/call/desktop_room/desktop_chat_history_sheet.h"
#include "app/features/call/desktop_room/desktop_room_features.h"
#include "app/features/call/desktop_room/desktop_room_style.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/in_call_parts.h"
#include "app/features/call/in_call/messages_overlay.h"
#include "app/features/call/in_call/photo_button.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/in_call/photo_overlay.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/views/call_controls.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/call/views/utility_bar.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/coins/extension_success_overlay.h"
#include "app/features/coins/subscription_paywall_screen.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/platform/meeting_page_host.h"
#include "app/services/connect/matchmaking_requeue.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/widgets/requeued_search.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>

#include <cmath>

// The public constants are declared before m_controller, so they copy the parameters first and the
// controller may then move from them. With the members declared the other way round, the constants
// would be copied from strings already moved away.
DesktopVideoRoomScreen::DesktopVideoRoomScreen(QString roomId, QString token, std::optional<QString> matchedUserId,
    std::optional<QString> partnerName, bool isVerified, bool isPrivateRoom, std::optional<MatchmakingSearch> search,
    QWidget* parent)
    : QWidget(parent)
    , roomId(roomId)
    , token(token)
    , matchedUserId(matchedUserId)
    , partnerName(partnerName)
    , isVerified(isVerified)
    , isPrivateRoom(isPrivateRoom)
    , m_controller(
          new DesktopVideoRoomController({ std::move(roomId), std::move(token), std::move(matchedUserId),
                                             std::move(partnerName), isVerified, isPrivateRoom, std::move(search) },
              this))
    , m_callView(new QWidget(this))
    , m_connecting(new DesktopRoomConnectingView(m_callView))
    , m_errorView(new DesktopRoomErrorView([this] { goBack(); }, this))
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    // The call ends through its own controls, never by the back action.
    Navigator::setClosesOnEscape(this, false);
    setVideoChatFlowActive(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style.callBackground);
    setPalette(palette);
    m_callView->setObjectName(QStringLiteral("desktopCallView"));
    m_callView->setAutoFillBackground(true);
    m_callView->setPalette(palette);
    // The chat panel grows with its messages: the call view hears of it as a layout request.
    m_callView->installEventFilter(this);

    // Connected ahead of the start-up calls below, so a signal raised while they run already has
    // its slot.
    connect(m_controller, &DesktopVideoRoomController::closeRequested, this, &DesktopVideoRoomScreen::close);
    connect(m_controller, &DesktopVideoRoomController::ended, this, &DesktopVideoRoomScreen::showResults);
    connect(m_controller, &DesktopVideoRoomController::requeued, this, &DesktopVideoRoomScreen::showWaitingScreen);
    // The lambda drops the task that showExtensionModal() returns. A QCoro task starts at once and
    // runs on without its handle, so nothing has to keep it.
    connect(m_controller, &DesktopVideoRoomController::extensionModalRequested, this,
        [this](bool timesUp) { showExtensionModal(timesUp); });
    connect(m_controller, &DesktopVideoRoomController::paywallRequested, this, &DesktopVideoRoomScreen::showPaywall);

    // Start-up: the page first, then the user's tier and name, the features and the coach.
    m_controller->initWebView();
    // There may be no page, for instance after a failed start, so each use of it here and in
    // place() checks for null.
    if (MeetingPageHost* page = m_controller->page()) {
        // The page loads under the connecting view.
        page->view()->setParent(m_callView);
        // A widget given a new parent lands on top of its siblings and is hidden by Qt, hence
        // lower() to get under the connecting view and show() to bring it back.
        page->view()->lower();
        page->view()->show();
    }
    m_controller->loadUserState();
    m_controller->loadLocalUserName();
    m_features = new DesktopRoomFeatures(*m_controller,
        { .getHost = [this] { return static_cast<QWidget*>(this); },
            .getCaptureBoundary = [this] { return m_callView; },
            .showNotice = [this](const InCallNotice& shown) { showNotice(shown); },
            .hideNotice = [this] { m_notice->hide(); },
            .onIcebreakerIndex = [this](int index) { turnIcebreakerPages(index); } },
        this);
    // The signal carries the data first and the sender second, while onDataMessage() takes them
    // the other way round. Both are strings, so a direct connection would compile and silently
    // swap them.
    connect(m_controller, &DesktopVideoRoomController::dataMessageReceived, m_features,
        [this](const QString& data, const QString& senderId) { m_features->onDataMessage(senderId, data); });
    connect(
        m_controller, &DesktopVideoRoomController::frameCaptured, m_features, &DesktopRoomFeatures::onFrameCaptured);

    m_partnerWaiting = new DesktopRoomPartnerWaitingView(m_callView);
    // The member is meant, not the parameter of the same name, whose text was moved into the
    // controller above.
    m_partnerWaiting->setPartnerName(this->partnerName);
    m_strikeBanner = new DesktopRoomStrikeBanner(m_callView);
    m_controls = makeControls();
    // Measured once on the first cluster. place() takes it as the base height and adds the opened
    // part itself, so the height does not follow the size hint of later clusters.
    m_controlsFoldedHeight = m_controls->sizeHint().height();
    m_coachButton = new AIAssistantButton(
        false, [this] { m_features->toggleAICoach(); }, m_callView);
    m_coachOverlay = new AIAssistantOverlay({}, m_callView);
    m_icebreakers = new IcebreakerOverlay(m_features->icebreakers(), m_callView);
    m_photoOverlay = new PhotoOverlay(m_features->photo(), m_callView);
    m_notice = plainLabel(m_callView);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->hide();
    connect(m_controller, &DesktopVideoRoomController::microphoneMissing, this, [this] {
        showNotice({ .text = QString::fromLatin1(InCallNotice::kNoMicrophone),
            .tone = InCallNotice::Tone::plain,
            .durationMs = 3000 });
    });
    m_heartMove = new AnimationController(style.heartColumnMoveMs, this);
    // A step of the animation moves the heart column alone; the rest of the layout is not worked
    // out again for it.
    connect(m_heartMove, &AnimationController::valueChanged, this, &DesktopVideoRoomScreen::placeHeartColumn);
    // Drawn once everything above exists; what changed meanwhile is in this first drawing.
    connect(m_controller, &DesktopVideoRoomController::changed, this, &DesktopVideoRoomScreen::render);
    connect(m_features, &DesktopRoomFeatures::changed, this, &DesktopVideoRoomScreen::render);
    render();
    // Comes last, so that a change signalled while the coach starts reaches render() with all the
    // layers in place.
    m_features->initializeCoach();
}

// The controller and the features are children of this widget, and Qt deletes children only in the
// base destructor, after this body. Disposing of them here lets both shut down while they and the
// screen's members still exist.
DesktopVideoRoomScreen::~DesktopVideoRoomScreen()
{
    // Timers and notifiers, the coach and the features, then the page and its server.
    m_controller->dispose([this] { m_features->dispose(); });
    setVideoChatFlowActive(false);
}

// Null once the overlay has been deleted, as the QPointer clears itself. The body is here because
// QPointer casts from QObject, which needs the complete class, and the header only declares it.
ExtensionSuccessOverlay* DesktopVideoRoomScreen::extensionSuccess() const
{
    return m_extensionSuccess.data();
}

// Reads the whole state afresh and keeps nothing between calls but the keys and flags that tell
// what was last drawn, so an extra call does no harm. Handlers that change a feature's plain
// fields call it themselves, since writing a field sends no signal.
void DesktopVideoRoomScreen::render()
{
    const std::optional<QString>& error = m_controller->errorMessage();
    m_errorView->setVisible(error.has_value());
    m_errorView->setMessage(error.value_or(QString()));
    m_callView->setVisible(!error);
    m_connecting->setVisible(m_controller->isConnecting());
    m_partnerWaiting->setVisible(m_controller->isWaitingForPartner());

    const std::optional<QString>& strike = m_features->strikeMessage();
    m_strikeBanner->setVisible(strike.has_value());
    if (strike)
        m_strikeBanner->setStrike(*strike, m_features->strikeCount(), m_features->maxStrikes());

    if (m_controlsKey != controlsKey()) {
        // The microphone or the camera changed: the cluster is made again as it now is.
        m_controls->hide();
        // The tap that caused the change may still be running inside the old cluster, so it is
        // deleted only once control is back in the event loop.
        m_controls->deleteLater();
        m_controls = makeControls();
    }
    // A cluster made just above already has the current state, so this branch runs only when an
    // existing one has to open or fold, and remaking the cluster does not start the heart's move
    // again.
    if (m_controls->isExpanded() != m_controller->controlsExpanded()) {
        const bool expanded = m_controller->controlsExpanded();
        m_controls->setExpanded(expanded);
        if (expanded)
            m_heartMove->forward();
        else
            m_heartMove->reverse();
        // Set before place() runs at the end of this render, which therefore keeps the opened
        // height while the tray folds. The timer then clears the flag and places once more to
        // shrink it. Opening clears the flag at once, as isExpanded() already gives the full
        // height.
        m_controlsFolding = !expanded;
        if (m_controlsFolding) {
            Clock::instance().schedule(CallViewsStyle::standard().trayGrowMs, this, [this] {
                m_controlsFolding = false;
                place();
            });
        }
    }
    m_coachButton->setActive(m_features->isAICoachActive());
    m_coachOverlay->setInputs({ .tip = m_features->currentCoachTip(),
        .tipsRemaining = m_features->tipsRemaining(),
        .isListening = m_features->isCoachListening(),
        .showUpgradePrompt = m_features->showCoachUpgradePrompt(),
        .isPro = TalvioCoachService::instance().isPro() });
    m_coachOverlay->setVisible(m_features->isAICoachActive());

    ChatFeature& chat = m_features->chat();
    // The overlay takes the user's name when made, and the name may only be known after the first
    // render, so a new name means a new overlay. The messages belong to the chat feature and
    // outlast the exchange.
    if (!m_messages || m_messagesName != m_controller->localUserName()) {
        if (m_messages) {
            m_messages->hide();
            m_messages->deleteLater();
        }
        m_messagesName = m_controller->localUserName();
        m_messages = new MessagesOverlay(
            chat, m_messagesName, [this] { showChatHistory(); }, m_callView);
    }
    m_messages->setVisible(chat.showMessages);
    m_icebreakers->setVisible(m_features->icebreakers().isVisible());
    m_photoOverlay->refresh();

    ExtensionSuccessOverlay::follow(m_extensionSuccess, m_controller->showExtensionSuccess(),
        m_controller->extensionSuccessMessage(), m_controller->extensionSuccessIsUnlimited(), m_callView);
    // The bars come before place(): a bar just made has neither its position nor its layer yet,
    // and place() does nothing until the top bar exists.
    renderBars();
    place();
}

// The bars take their inputs when made: each is made again when what it shows has changed,
// and the one it replaces goes after the event that replaced it.
void DesktopVideoRoomScreen::renderBars()
{
    // The new bar is already built when this runs, so the old one is still whole while its
    // successor is made from it. show() is needed because a child added to a visible parent stays
    // hidden.
    const auto replace = [](auto*& current, auto* next) {
        if (current) {
            current->hide();
            current->deleteLater();
        }
        current = next;
        current->show();
    };

    const ChatFeature& chat = m_features->chat();
    const PhotoFeature& photo = m_features->photo();
    // Eight flags printed as 0 or 1, then the unread count: with only the messages shown and three
    // unread it reads "10000000/3". Whatever the bar shows must be part of the key, or a change to
    // it leaves the old bar standing. The photo flags count too, since the photo button is made
    // from that feature.
    const QString utilityKey = QStringLiteral("%1%2%3%4%5%6%7%8%9")
                                   .arg(chat.showMessages)
                                   .arg(chat.isChatOpen)
                                   .arg(m_features->icebreakers().isVisible())
                                   .arg(m_features->reportBlock().isUtilityModalOpen())
                                   .arg(photo.photosApproved())
                                   .arg(photo.isRequestPending())
                                   .arg(photo.hasIncomingRequest())
                                   .arg(photo.isCountingDown())
                                   .arg(QLatin1Char('/') + QString::number(chat.unreadCount));
    if (!m_utilityBar || utilityKey != m_utilityKey) {
        m_utilityKey = utilityKey;
        auto* photoButton = PhotoButton::forFeature(m_features->photo());
        replace(m_utilityBar,
            new UtilityBar({ .showMessages = chat.showMessages,
                               .isChatOpen = chat.isChatOpen,
                               .isIcebreakerVisible = m_features->icebreakers().isVisible(),
                               .isUtilityModalOpen = m_features->reportBlock().isUtilityModalOpen(),
                               .unreadCount = chat.unreadCount,
                               .onChatTap = [this] { onChatTap(); },
                               .onChatLongPress =
                                   [this] {
                                       // showChatHistory() clears the count as well, but returns
                                       // early without a navigator; clearing it here makes the
                                       // badge go in that case too.
                                       HapticFeedback::mediumImpact();
                                       m_features->chat().unreadCount = 0;
                                       render();
                                       showChatHistory();
                                   },
                               .onIcebreakerTap = [this] { onIcebreakerTap(); },
                               .onUtilityTap =
                                   [this] {
                                       HapticFeedback::lightImpact();
                                       m_features->reportBlock().showUtilityModal();
                                   },
                               .photoButton = photoButton,
                               .previous = m_utilityBar },
                m_callView));
    }

    // m_heartFilled starts empty, which is unequal to both true and false. After the first drawing
    // the column is remade only when hasExtended() flips.
    if (!m_heartColumn || m_heartFilled != m_controller->hasExtended()) {
        m_heartFilled = m_controller->hasExtended();
        // A tap on the end button and a long press both end the call but give different reasons:
        // completed for the tap, leftEarly for the press.
        replace(m_heartColumn,
            new StandaloneReactionButton(
                { .wasExtended = m_controller->hasExtended(),
                    .onExtend = [this] { m_controller->showExtensionModal(); },
                    .onEnd = [this] { m_controller->endCall(SessionEndReason::completed); },
                    .onEndLongPress = [this] { m_controller->endCall(SessionEndReason::leftEarly); } },
                m_callView));
    }

    // The remaining seconds are in the key, so the bar is remade whenever the countdown moves.
    // With 95 seconds left on a limited call the key is "95/0" and the bar gets 95000 ms.
    const QString topBarKey
        = QStringLiteral("%1/%2").arg(m_controller->remainingSeconds()).arg(m_controller->isUnlimited());
    if (!m_topBar || topBarKey != m_topBarKey) {
        m_topBarKey = topBarKey;
        replace(m_topBar,
            new VideoCallTopBar({ .partnerName = partnerName,
                                    .isVerified = isVerified,
                                    .isDMCall = false,
                                    .callDurationMs = m_controller->remainingSeconds() * 1000,
                                    .isUnlimited = m_controller->isUnlimited(),
                                    .connectionQuality = VideoCallTopBar::ConnectionQuality::good,
                                    .formatDuration = &DesktopVideoRoomController::formatDuration },
                m_callView));
    }
}

// Two digits, muted and then video off: "01" is a live microphone with the camera off. The
// expanded state is left out on purpose of the key, because render() changes it on the existing
// cluster so that it can animate.
QString DesktopVideoRoomScreen::controlsKey() const
{
    return QStringLiteral("%1%2").arg(m_controller->isMuted()).arg(m_controller->isVideoOff());
}

CallControls* DesktopVideoRoomScreen::makeControls()
{
    // Stored with the cluster it describes, so the next render() finds the keys equal and does not
    // make another.
    m_controlsKey = controlsKey();
    auto* controls = new CallControls({ .isMicEnabled = !m_controller->isMuted(),
                                          .isVideoEnabled = !m_controller->isVideoOff(),
                                          .isExpanded = m_controller->controlsExpanded(),
                                          .onToggleAudio = [this] { m_controller->toggleMute(); },
                                          .onToggleVideo = [this] { m_controller->toggleCamera(); },
                                          .onSwitchCamera = [] {},
                                          .onToggleExpanded = [this] { m_controller->toggleControlsExpanded(); },
                                          .showCameraSwitch = false },
        m_callView);
    // Needed when the cluster is replaced during a call: the call view is on screen by then, and
    // Qt does not show children added later by itself.
    controls->show();
    return controls;
}

// The unread count is cleared only when the messages open; closing them leaves it as it is.
void DesktopVideoRoomScreen::onChatTap()
{
    HapticFeedback::lightImpact();
    ChatFeature& chat = m_features->chat();
    chat.showMessages = !chat.showMessages;
    if (chat.showMessages)
        chat.unreadCount = 0;
    render();
}

void DesktopVideoRoomScreen::onIcebreakerTap()
{
    HapticFeedback::lightImpact();
    IcebreakerFeature& deck = m_features->icebreakers();
    if (!deck.toggleCards()) {
        qDebug().noquote() << "No icebreaker questions loaded yet";
        return;
    }
    // Only when the tap has opened the cards: they are turned to the deck's current question, as
    // the overlay may still stand on another page.
    if (deck.isVisible())
        turnIcebreakerPages(deck.currentIndex());
}

void DesktopVideoRoomScreen::turnIcebreakerPages(int index)
{
    // After the frame, and only while the cards are on screen.
    QPointer<IcebreakerOverlay> pages = m_icebreakers;
    // Visibility is tested when the callback runs, not when it is scheduled, so cards closed or
    // deleted in between are left alone.
    Clock::instance().schedule(0, this, [pages, index] {
        if (pages && pages->isVisible())
            pages->jumpTo(index);
    });
}

// Lays out each layer by hand, as the call view has no layout. It runs after a render, a resize, a
// layout request, a new notice and the folding of the tray, and works from current sizes alone, so
// it can be repeated freely.
void DesktopVideoRoomScreen::place()
{
    // The top bar is the last layer that renderBars() makes, so once it exists the others do too.
    // A resize that comes earlier can be dropped, because the first render ends here anyway.
    if (!m_topBar)
        return;
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    const CoachStyle& coach = CoachStyle::standard();
    m_callView->setGeometry(rect());
    const QRect area = m_callView->rect();
    if (MeetingPageHost* page = m_controller->page())
        page->view()->setGeometry(area);
    m_connecting->setGeometry(area);
    m_partnerWaiting->setGeometry(area);
    m_errorView->setGeometry(rect());

    m_topBar->setGeometry(0, 0, area.width(), m_topBar->sizeHint().height());
    const int bannerWidth = area.width() - 2 * style.bannerInset;
    m_strikeBanner->setGeometry(
        style.bannerInset, m_topBar->height(), bannerWidth, m_strikeBanner->heightForWidth(bannerWidth));

    // Placed before the utility bar and the controls, which both take their bottom line from where
    // this button ends up.
    m_coachButton->placeBottomLeft();
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a button at 644 that is
    // 56 high has bottom() 699 and a bottom line of 700.
    const int bottomLine = m_coachButton->geometry().bottom() + 1;
    // The bar keeps its own lead past the coach button; placed further in, it would cover the
    // controls' chevron in a narrow window.
    const QSize bar = m_utilityBar->sizeHint();
    // Centres the bar on the coach button. With the bottom line at 700, a button 56 high and a bar
    // 40 high, the top is 700 - 40 - 8 = 652, so both have their middle at 672.
    m_utilityBar->setGeometry(
        0, bottomLine - bar.height() - (m_coachButton->height() - bar.height()) / 2, bar.width(), bar.height());

    // The controls open upwards from the bottom-right corner, by as much as the heart moves up.
    const QSize controls = m_controls->sizeHint();
    // For example, a folded height of 56 with heart bottoms of 90 and 210 gives 56 + 120 = 176
    // when open. The bottom line stays put and only the top edge rises.
    const int controlsHeight = m_controlsFoldedHeight
        + (m_controls->isExpanded() || m_controlsFolding ? style.heartColumnBottomExpanded - style.heartColumnBottom
                                                         : 0);
    m_controls->setGeometry(area.width() - style.edgeInset - controls.width(), bottomLine - controlsHeight,
        controls.width(), controlsHeight);
    placeHeartColumn();

    // The coach's card above the chat, between the coach button's column and the heart's.
    int columnBottom = area.height() - style.chatColumnBottom;
    // A very narrow window would make this negative, so it stops at zero.
    const int columnWidth = std::max(0, area.width() - style.edgeInset - style.chatColumnRight);
    if (m_messages->isVisible()) {
        const int height = m_messages->sizeHint().height();
        // Stacks upwards: with the column's bottom at 500, messages 120 high start at 380, and
        // with a gap of 8 the coach's card then ends at 372. With the messages hidden, the card
        // takes their place at the bottom.
        m_messages->setGeometry(style.edgeInset, columnBottom - height, columnWidth, height);
        columnBottom -= height + style.chatColumnGap;
    }
    if (m_coachOverlay->isVisible()) {
        // The overlay is larger than its card by the shadow margin. Widening it by two margins and
        // shifting it one to the left and one down keeps the card itself, not its shadow, in line
        // with the column.
        const int cardWidth = std::min(columnWidth + 2 * coach.cardShadowMargin, coach.cardMaxWidth);
        const int height = m_coachOverlay->heightForWidth(cardWidth);
        m_coachOverlay->setGeometry(style.edgeInset - coach.cardShadowMargin,
            columnBottom - height + coach.cardShadowMargin, cardWidth, height);
    }

    const QPointF drag = m_features->icebreakers().dragOffset();
    m_icebreakers->setGeometry(style.icebreakerInset + qRound(drag.x()), style.icebreakerTop + qRound(drag.y()),
        area.width() - 2 * style.icebreakerInset, m_icebreakers->sizeHint().height());
    m_photoOverlay->setGeometry(area);
    if (m_extensionSuccess)
        m_extensionSuccess->setGeometry(area);
    m_notice->move((area.width() - m_notice->width()) / 2, m_topBar->height() + style.bannerInset);

    // Bottom to top, as the layers are listed.
    for (QWidget* layer : std::initializer_list<QWidget*> { m_connecting, m_partnerWaiting, m_strikeBanner, m_controls,
             m_coachButton, m_utilityBar, m_heartColumn, m_coachOverlay, m_messages, m_icebreakers,
             m_extensionSuccess.data(), m_photoOverlay, m_topBar, m_notice }) {
        // Each raise() puts a layer above all its siblings, so the last one listed ends on top,
        // and a bar that was just remade gets its proper layer back. The page is not listed and so
        // stays beneath. The extension overlay is null while there is none.
        if (layer)
            layer->raise();
    }
}

void DesktopVideoRoomScreen::placeHeartColumn()
{
    // The bar is made by the first render, while the animation is connected before it.
    if (!m_heartColumn)
        return;
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    // The controller's value is eased first: halfway through, the curve gives 0.5, and bottoms of
    // 90 and 210 give a lift of 150. At 0 and 1 the column rests exactly on the two style values.
    const double t = Curves::easeInOutCubic.transform(m_heartMove->value());
    const int lift
        = int(std::lround(style.heartColumnBottom + (style.heartColumnBottomExpanded - style.heartColumnBottom) * t));
    m_heartColumn->move(width() - style.edgeInset - m_heartColumn->width(), height() - lift - m_heartColumn->height());
}

void DesktopVideoRoomScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool DesktopVideoRoomScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only listens: the event goes on to the base class and is not swallowed.
    if (watched == m_callView && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}

void DesktopVideoRoomScreen::showNotice(const InCallNotice& notice)
{
    InCallParts::styleNotice(m_notice, notice);
    m_notice->show();
    place();
    // Each notice takes a number, and its timer hides the label only if no later one has come. If
    // a notice of 3000 ms is followed by another after 2000 ms, the first timer finds a newer
    // number at 3000 ms and leaves the second on screen for its full time.
    const quint64 shown = ++m_noticeSerial;
    Clock::instance().schedule(notice.durationMs, this, [this, shown] {
        if (shown == m_noticeSerial)
            m_notice->hide();
    });
}

void DesktopVideoRoomScreen::showChatHistory()
{
    // Looked up before anything changes, so that without a navigator the messages stay unread.
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    ChatFeature& chat = m_features->chat();
    chat.unreadCount = 0;
    render();
    auto* sheet = new DesktopChatHistorySheet(chat.messages(), m_controller->localUserName());
    sheet->setObjectName(QStringLiteral("desktopChatHistory"));
    // Removes this sheet by its own route, not whatever is topmost, so a page opened over it is
    // not closed in its stead.
    connect(sheet, &InCallSheet::closeRequested, navigator, [navigator, sheet] { navigator->removeRoute(sheet); });
    navigator->pushPopup(sheet,
        { .barrierColor = Qt::transparent,
            .barrierDismissible = true,
            .placement = PopupRouteOptions::Placement::bottomSheet });
}

QCoro::Task<> DesktopVideoRoomScreen::showExtensionModal(bool timesUp)
{
    // The room can be destroyed while the modal is open, for example when the call ends. After the
    // await, the pointer is therefore checked before any member is touched.
    QPointer<DesktopVideoRoomScreen> self(this);
    HapticFeedback::mediumImpact();
    co_await ExtensionModal::show(this, m_controller->extensionCount(), m_controller->hasExtended(),
        m_controller->extensionModalOptions(timesUp));
    // The controller hears of the closing only for the modal shown at the end of the time; one the
    // user opened needs no answer.
    if (self && timesUp)
        m_controller->timesUpModalClosed();
}

void DesktopVideoRoomScreen::showPaywall()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new SubscriptionPaywallScreen);
}

// Takes ownership of next, which is why it is deleted when there is no navigator to hand it to.
void DesktopVideoRoomScreen::replaceRoom(QWidget* next)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete next;
        return;
    }
    // Sheets and pages over the room go with it.
    navigator->popUntil([this](const NavigatorRoute& route) { return route.widget() == this; });
    navigator->pushReplacement(next);
}

void DesktopVideoRoomScreen::showResults(const VideoSessionResult& result)
{
    replaceRoom(new VideoCallResultsScreen(result));
}

// Does not go through replaceRoom(); the room's token is handed on for the new search.
void DesktopVideoRoomScreen::showWaitingScreen(MatchmakingService* service, bool showPartnerNoShowMessage)
{
    // The waiting screen sits right above the first route.
    RequeuedSearch::open(this, { .token = token, .showRequeueMessage = showPartnerNoShowMessage, .service = service });
}

// Hides QWidget::close(), so a call through a QWidget pointer still runs Qt's own. The room is
// popped only while it is the current screen, as pop() would otherwise take off whatever lies
// above it.
void DesktopVideoRoomScreen::close()
{
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}

// Unlike close(), this works whatever is on top: everything above the first route goes, the room
// included.
void DesktopVideoRoomScreen::goBack()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->popUntil([navigator](const NavigatorRoute& route) { return navigator->isFirst(route); });
}
