/*
 * Keeps the widgets of the call view in step with the state of the room. render() reads the room,
 * makes again the bars whose inputs have changed, updates the lasting overlays in place, and ends
 * in place(), which sets geometry and stacking. Three animation controllers feed placeMoving(), so
 * the controls can move between renders without a full layout. Button callbacks go to the room and
 * change nothing here directly; nothing in this code calls render() itself, so a new state shows
 * after the next call from outside. The room is held by reference and must outlive this widget.
 */
#include "app/features/call/native_room/native_room_layers.h"

#include "app/features/call/coach/ai_assistant_button.h"
#include "app/features/call/coach/ai_assistant_overlay.h"
#include "app/features/call/coach/coach_style.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/call/debug/debug_menu.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/messages_overlay.h"
#include "app/features/call/in_call/photo_button.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/native_room/native_room_style.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/call/reconnecting_overlay.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/audio_call_overlay.h"
#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_controls.h"
#include "app/features/call/views/captions_overlay.h"
#include "app/features/call/views/floating_reactions_overlay.h"
#include "app/features/call/views/grid_layout.h"
#include "app/features/call/views/left_side_controls.h"
#include "app/features/call/views/network_warning_banner.h"
#include "app/features/call/views/pinned_layout.h"
#include "app/features/call/views/pip_layout.h"
#include "app/features/call/views/split_view_layout.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/call/views/utility_bar.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "app/features/call/views/video_layout_switcher.h"
#include "app/features/coins/extension_success_overlay.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <cmath>

namespace {

// Hides old and lets it go after the event under way; next takes its place.
template <class T> void nativeRoomReplace(T*& current, T* next)
{
    // The callback that led to this render may come from a button inside the old widget. Deleting
    // it at once would destroy an object whose event handler is still on the stack, so it is
    // hidden now and freed by the event loop.
    if (current) {
        current->hide();
        current->deleteLater();
    }
    // A child made after its parent is already on screen stays hidden until it is shown, hence the
    // explicit show(). A null next just removes the layer.
    current = next;
    if (current)
        current->show();
}

} // namespace

NativeRoomLayers::NativeRoomLayers(VideoRoomScreenV2& room, QWidget* parent)
    : QWidget(parent)
    , m_room(room)
{
    // The overlays made below live as long as this widget and are later only shown, hidden or
    // updated. The bars, the banner and the audio view start null and are made by render().
    const NativeRoomStyle& style = NativeRoomStyle::standard();
    setObjectName(QStringLiteral("nativeRoomLayers"));
    m_controlsFade = new AnimationController(style.controlsFadeMs, this);
    m_controlsSlide = new AnimationController(style.controlsSlideMs, this);
    m_heartMove = new AnimationController(style.heartColumnMoveMs, this);
    // All three motions share one slot, which moves only the parts that depend on them. It tests
    // each part for null, so a tick that comes before the first render does no harm.
    for (AnimationController* motion : { m_controlsFade, m_controlsSlide, m_heartMove })
        connect(motion, &AnimationController::valueChanged, this, &NativeRoomLayers::placeMoving);

    m_switcher = new VideoLayoutSwitcher;
    // A direct call fills the whole view with square corners; other calls get a rounded, inset
    // frame. place() makes the same distinction, so the two must change together.
    m_layoutFrame = new CallClipFrame(m_switcher, { .radius = isDM() ? 0.0 : style.layoutRadius }, this);
    m_reactions = new FloatingReactionsOverlay(m_room.reactions(), this);
    m_icebreakers = new IcebreakerOverlay(*m_room.icebreakerFeature(), this);
    m_coachOverlay = new AIAssistantOverlay({}, this);
    m_captions = new CaptionsOverlay(this);
    m_messages = new MessagesOverlay(
        *m_room.chatFeature(), m_room.localUserName(), [this] { m_room.showChatHistory(); }, this);
    m_coachButton = new AIAssistantButton(
        false, [this] { m_room.toggleAIAssistant(); }, this);
    m_reconnecting = new ReconnectingOverlay(
        0,
        [this] {
            // Reconnecting is stopped before the call is ended, and the end is reported as a
            // disconnection rather than as an ordinary hang-up.
            m_room.controller()->stopReconnecting();
            m_room.endCall(SessionEndReason::disconnected);
        },
        this);
    // The motions start at the end that matches the room's state, so the first render finds them
    // at rest and does not animate the controls in or out.
    m_heartMove->setValue(m_room.showControls() ? 1.0 : 0.0);
    m_controlsFade->setValue(m_room.showControls() ? 1.0 : 0.0);
    m_controlsSlide->setValue(m_room.showControls() ? 1.0 : 0.0);
}

bool NativeRoomLayers::isDM() const
{
    return m_room.args().isDMCall;
}

bool NativeRoomLayers::isAudioView() const
{
    // Both flags are needed: an audio-only call that is not a direct call still gets the video
    // layout and its bars.
    return m_room.args().isAudioOnly && m_room.args().isDMCall;
}

QWidget* NativeRoomLayers::layoutFrame() const
{
    return m_layoutFrame;
}

ExtensionSuccessOverlay* NativeRoomLayers::extensionSuccessOverlay() const
{
    return m_extensionSuccess.data();
}

double NativeRoomLayers::groupControlsShown() const
{
    // This is the raw value before easing. The fade takes 300 ms and the slide 350, so when both
    // start together this can read 1 while the cluster is still sliding.
    return m_controlsFade->value();
}

QList<NativeRoomLayers::Layer> NativeRoomLayers::presentLayers() const
{
    QList<Layer> layers;
    const auto add = [&layers](QWidget* view, Layer layer) {
        // isHidden() asks about the widget's own flag, where isVisible() would also depend on its
        // parents. The answer therefore holds even while the room's window is not on screen.
        if (view && !view->isHidden())
            layers << layer;
    };
    add(m_audio, audioOnly);
    add(m_layoutFrame, videoLayout);
    add(m_banner, networkWarning);
    // The group column and the corner cluster are alternatives for the same layer;
    // renderControls() keeps at most one of them.
    add(m_leftControls ? static_cast<QWidget*>(m_leftControls) : m_callControls, controls);
    add(m_coachButton, coachButton);
    add(m_utilityBar, utilityBar);
    add(m_heartColumn, heartColumn);
    // The coach's card, the captions and the messages count as one layer, present as soon as one
    // of the three is shown.
    if (!m_coachOverlay->isHidden() || !m_captions->isHidden() || !m_messages->isHidden())
        layers << panelColumn;
    add(m_reactions, floatingReactions);
    add(m_icebreakers, icebreakers);
    add(m_topBar, topBar);
    add(m_reconnecting, reconnecting);
    add(m_extensionSuccess, extensionSuccess);
    return layers;
}

void NativeRoomLayers::render()
{
    // The order matters at the end: place() asks the widgets for their size hints, so it has to
    // run after they have been made, filled and shown or hidden.
    VideoRoomController& controller = *m_room.controller();
    const bool audio = isAudioView();

    // The elapsed seconds are part of the key, so the audio view is made again each time they
    // change. The name is filled in last: a name holding something like %2 would otherwise swallow
    // a later argument. Outside the audio view the key is empty, which equals the initial key and
    // makes nothing.
    const QString audioKey = audio ? QStringLiteral("%1/%2/%3/%4")
                                         .arg(controller.isMicEnabled())
                                         .arg(m_room.isSpeakerOn())
                                         .arg(m_room.audioCallElapsed().count())
                                         .arg(m_room.displayPartnerName())
                                   : QString();
    // The key is stored before the widget is made. Whatever the audio view comes to display must
    // also be in the key, or a change to it alone will not show.
    if (audioKey != m_audioKey) {
        m_audioKey = audioKey;
        AudioCallOverlay* next = nullptr;
        if (audio) {
            next = new AudioCallOverlay({ .partnerName = m_room.displayPartnerName(),
                                            .partnerAvatar = m_room.args().partnerAvatar.value_or(QString()),
                                            .isMicEnabled = controller.isMicEnabled(),
                                            .isSpeakerOn = m_room.isSpeakerOn(),
                                            .elapsedMs = qint64(m_room.audioCallElapsed().count()) * 1000,
                                            .onToggleMute = [this] { m_room.toggleAudioOnlyMute(); },
                                            .onToggleSpeaker = [this] { m_room.toggleSpeaker(); },
                                            .onEndCall = [this] { m_room.handleEndCall(true); } },
                this);
        }
        nativeRoomReplace(m_audio, next);
    }
    // The layout is hidden, not destroyed, in the audio view, and its key is left alone. It is not
    // rebuilt while it cannot be seen.
    m_layoutFrame->setVisible(!audio);
    if (!audio)
        renderLayout();

    const auto quality = controller.connectionQuality();
    const bool warn = !audio
        && (quality == VideoRoomController::ConnectionQuality::poor
            || quality == VideoRoomController::ConnectionQuality::fair);
    // Three states in one value: empty for no banner, true for a poor connection, false for a fair
    // one. Going from fair to poor therefore swaps the banner, while a repeated poor leaves it as
    // it is.
    const std::optional<bool> poor
        = warn ? std::optional<bool>(quality == VideoRoomController::ConnectionQuality::poor) : std::nullopt;
    if (poor != m_bannerPoor) {
        m_bannerPoor = poor;
        nativeRoomReplace(m_banner, poor ? new NetworkWarningBanner(*poor, this) : nullptr);
    }

    renderControls();
    renderBars();
    renderPanels();

    m_reconnecting->setVisible(controller.isReconnecting());
    m_reconnecting->setSeconds(controller.reconnectingSeconds());
    // The overlay is held through a QPointer, which turns null by itself when the overlay is
    // destroyed. That is why the other uses test it first.
    ExtensionSuccessOverlay::follow(m_extensionSuccess, controller.showExtensionSuccess,
        controller.extensionSuccessMessage, controller.extensionSuccessIsUnlimited, this);
    place();
}

QString NativeRoomLayers::layoutKey() const
{
    // Everything buildLayout() bakes into a layout belongs here, unless it is updated in place.
    // With the window open, a move to another corner leaves the key alone and goes through
    // setCorners(); with it folded, the corner's number is in the key and the layout is built
    // again.
    QStringList parts { QString::number(int(m_room.layoutMode())), QString::number(m_room.isViewSwapped()),
        // The floating window keeps its place as the corner changes; the folded tab does not.
        m_room.isPiPMinimized() ? QString::number(int(m_room.pipCorner())) : QStringLiteral("open"),
        QString::number(m_room.focusedParticipantIndex()), m_room.activeSpeakerId().value_or(QString()),
        QString::number(m_room.controller()->isVideoEnabled()),
        // Real tiles need the engine, which comes after the room's first layout.
        QString::number(m_room.videoTileConfig().isRealMode) };
    // A missing flag counts as on. Someone called Ann with the microphone on and the camera off
    // adds "Ann10", so a change of name, microphone or camera rebuilds the tiles, and so does a
    // person joining or leaving.
    for (const QVariantMap& person : m_room.participants()) {
        parts << person.value(QStringLiteral("name")).toString()
                + QString::number(person.value(QStringLiteral("isMicOn"), true).toBool())
                + QString::number(person.value(QStringLiteral("isVideoOn"), true).toBool());
    }
    return parts.join(QLatin1Char('|'));
}

void NativeRoomLayers::renderLayout()
{
    // A built key always contains separators, so it differs from the empty initial one and the
    // first call always builds a layout.
    const QString key = layoutKey();
    if (key != m_layoutKey) {
        m_layoutKey = key;
        // buildLayout() runs before setChild() is entered, so it can still find the outgoing
        // layout in the switcher and pass it on as previous.
        m_switcher->setChild(m_room.layoutMode(), buildLayout());
        return;
    }
    // The cast gives null for the other layouts, which have no corners to update.
    if (auto* pip = qobject_cast<PiPLayout*>(m_switcher->child()))
        pip->setCorners(m_room.pipCorner(), m_room.highlightedCorner());
}

QWidget* NativeRoomLayers::buildLayout() const
{
    // The callbacks capture this pointer to the room and not the layers object, so they depend on
    // the room's lifetime alone.
    VideoRoomScreenV2* room = &m_room;
    const VideoTileConfig config = m_room.videoTileConfig();
    switch (m_room.layoutMode()) {
    case VideoLayoutMode::pip:
        // previous is the outgoing layout if it is of the same kind. On a change of mode, or with
        // no layout yet, the cast gives null.
        return new PiPLayout({ .config = config,
            .isViewSwapped = m_room.isViewSwapped(),
            .pipCorner = m_room.pipCorner(),
            .isPiPMinimized = m_room.isPiPMinimized(),
            .pipController = m_room.pipController(),
            .highlightedCorner = m_room.highlightedCorner(),
            .onSwapViews = [room] { room->swapViews(); },
            .onShowSplit = [room] { room->setLayoutMode(VideoLayoutMode::split); },
            .onMinimizePiP = [room] { room->setPiPMinimized(true); },
            .onRestorePiP = [room] { room->setPiPMinimized(false); },
            .onCornerChanged = [room](PiPCorner corner) { room->onPiPCornerChanged(corner); },
            .onCornerTap = [room](PiPCorner corner) { room->handleCornerTap(corner); },
            .previous = qobject_cast<const PiPLayout*>(m_switcher->child()) });
    case VideoLayoutMode::split:
        return new SplitViewLayout({ .config = config,
            .isViewSwapped = m_room.isViewSwapped(),
            .onSwapViews = [room] { room->swapViews(); },
            .onTileLongPress = [room](int index) { room->handleSplitViewLongPress(index); },
            .previous = qobject_cast<const SplitViewLayout*>(m_switcher->child()) });
    case VideoLayoutMode::pinned:
        return new PinnedLayout({ .config = config,
            .focusedParticipantIndex = m_room.focusedParticipantIndex(),
            .isGroupRoom = false,
            .activeSpeakerId = m_room.activeSpeakerId(),
            .attendeeIdForIndex = [room](int index) { return room->getAttendeeIdForParticipantIndex(index); },
            .onPinParticipant = [room](int index) { room->pinParticipant(index); },
            .onShowGrid = [room] { room->setLayoutMode(VideoLayoutMode::grid); } });
    case VideoLayoutMode::grid:
        // Grid leaves the switch for the return below, so a widget comes back even for a mode that
        // matches no case.
        break;
    }
    return new GridLayout({ .config = config, .isGroupRoom = false, .onShowPinned = [room] {
                               room->setLayoutMode(VideoLayoutMode::pinned);
                           } });
}

void NativeRoomLayers::renderControls()
{
    VideoRoomController& controller = *m_room.controller();
    const bool group = m_room.isGroupLayout();
    // A group with the microphone on and the camera off gives "1/1/0". Whether the controls are
    // shown is left out on purpose: that is applied further down to the existing widgets, so
    // opening or folding them does not replace them in mid-motion.
    const QString key = isAudioView()
        ? QString()
        : QStringLiteral("%1/%2/%3").arg(group).arg(controller.isMicEnabled()).arg(controller.isVideoEnabled());
    VideoRoomScreenV2* room = &m_room;
    if (key != m_controlsKey) {
        m_controlsKey = key;
        // At most one of the two sets survives: the cluster outside a group layout, the left
        // column in one, and neither in the audio view, where the key is empty.
        nativeRoomReplace(m_callControls,
            key.isEmpty() || group
                ? nullptr
                : new CallControls({ .isMicEnabled = controller.isMicEnabled(),
                                       .isVideoEnabled = controller.isVideoEnabled(),
                                       .isExpanded = m_room.showControls(),
                                       .onToggleAudio = [room] { room->toggleAudio(); },
                                       .onToggleVideo = [room] { room->toggleVideo(); },
                                       .onSwitchCamera = [room] { room->switchCamera(); },
                                       .onToggleExpanded = [room] { room->setControlsShown(!room->showControls()); },
                                       .showCameraSwitch = true },
                    this));
        // The effect belongs to the old column and is deleted with it. The pointer has to be
        // cleared here, or placeMoving() could write to a dead effect once the column is gone.
        m_leftFade = nullptr;
        nativeRoomReplace(m_leftControls,
            key.isEmpty() || !group ? nullptr
                                    : new LeftSideControls({ .isMicEnabled = controller.isMicEnabled(),
                                                               .isVideoEnabled = controller.isVideoEnabled(),
                                                               .onToggleAudio = [room] { room->toggleAudio(); },
                                                               .onToggleVideo = [room] { room->toggleVideo(); },
                                                               .onSwitchCamera = [room] { room->switchCamera(); },
                                                               .onEndCall = [room] { room->handleEndCall(); },
                                                               .onHide = [room] { room->setControlsShown(false); } },
                                        this));
        if (m_leftControls) {
            // An opacity effect fades the column and its buttons as one. Its opacity is set by
            // placeMoving(), which place() calls at the end of this render.
            m_leftFade = new QGraphicsOpacityEffect(m_leftControls);
            m_leftControls->setGraphicsEffect(m_leftFade);
        }
    }
    const bool shown = m_room.showControls();
    if (m_callControls && m_callControls->isExpanded() != shown)
        m_callControls->setExpanded(shown);
    for (AnimationController* motion : { m_controlsFade, m_controlsSlide, m_heartMove }) {
        // render() may run many times during one motion. A controller already at its goal, or
        // already heading there, is left alone; if the state flips midway, the status no longer
        // matches and the direction is turned round.
        const bool atRest = motion->value() == (shown ? 1.0 : 0.0);
        const bool heading
            = motion->status() == (shown ? AnimationController::Status::forward : AnimationController::Status::reverse);
        if (atRest || heading)
            continue;
        if (shown)
            motion->forward();
        else
            motion->reverse();
    }
}

void NativeRoomLayers::renderBars()
{
    VideoRoomController& controller = *m_room.controller();
    const bool dm = isDM();
    VideoRoomScreenV2* room = &m_room;
    m_coachButton->setVisible(!dm);
    m_coachButton->setActive(m_room.showAIAssistant());

    const ChatFeature& chat = *m_room.chatFeature();
    const PhotoFeature& photo = *m_room.photoFeature();
    const IcebreakerFeature& deck = *m_room.icebreakerFeature();
    // Eight flags as 0 or 1, then the unread count: with every flag off and three unread messages
    // the key is "00000000/3". The slash keeps the count apart from the flags.
    const QString utilityKey = dm ? QString()
                                  : QStringLiteral("%1%2%3%4%5%6%7%8/%9")
                                        .arg(chat.showMessages)
                                        .arg(chat.isChatOpen)
                                        .arg(deck.isVisible())
                                        .arg(m_room.reportBlockFeature()->isUtilityModalOpen())
                                        .arg(photo.photosApproved())
                                        .arg(photo.isRequestPending())
                                        .arg(photo.hasIncomingRequest())
                                        .arg(photo.isCountingDown())
                                        .arg(chat.unreadCount);
    // The second test makes sure that a call with a bar has one, even if the key has not moved.
    if (utilityKey != m_utilityKey || (!dm && !m_utilityBar)) {
        m_utilityKey = utilityKey;
        UtilityBar* next = nullptr;
        if (!dm) {
            auto* photoButton = PhotoButton::forFeature(*m_room.photoFeature());
            // The new bar is given the old one as previous, so it must be made before
            // nativeRoomReplace() lets the old one go.
            next = new UtilityBar({ .showMessages = chat.showMessages,
                                      .isChatOpen = chat.isChatOpen,
                                      .isIcebreakerVisible = deck.isVisible(),
                                      .isUtilityModalOpen = m_room.reportBlockFeature()->isUtilityModalOpen(),
                                      .unreadCount = chat.unreadCount,
                                      .onChatTap = [room] { room->onChatTap(); },
                                      .onChatLongPress = [room] { room->onChatLongPress(); },
                                      .onIcebreakerTap = [room] { room->onIcebreakerTap(); },
                                      .onUtilityTap = [room] { room->onUtilityTap(); },
                                      .photoButton = photoButton,
                                      .previous = m_utilityBar },
                this);
        }
        nativeRoomReplace(m_utilityBar, next);
    }

    // Empty means no heart column, as in a direct call. Otherwise the value says whether the call
    // was extended, and the column is made again when that changes.
    const std::optional<bool> filled = dm ? std::nullopt : std::optional<bool>(controller.wasExtended);
    if (filled != m_heartFilled) {
        m_heartFilled = filled;
        nativeRoomReplace(m_heartColumn,
            filled ? new StandaloneReactionButton({ .wasExtended = *filled,
                                                      .onExtend = [room] { room->showExtensionModal(); },
                                                      .onEnd = [room] { room->handleEndCall(); },
                                                      .onEndLongPress = [room] { room->handleEndCall(true); } },
                this)
                   : nullptr);
    }

    // The duration in seconds is in the key, so the bar is refreshed as the call time advances,
    // and between ticks only when a name, a device flag, the quality or the unlimited state
    // changes.
    QStringList topKey { m_room.displayPartnerName(), QString::number(controller.callDuration().count()),
        QString::number(controller.isUnlimited), QString::number(int(controller.connectionQuality())) };
    for (const QVariantMap& person : m_room.participants()) {
        topKey << person.value(QStringLiteral("name")).toString()
                + QString::number(person.value(QStringLiteral("isMicOn"), true).toBool())
                + QString::number(person.value(QStringLiteral("isVideoOn"), true).toBool());
    }
    const QString joined = topKey.join(QLatin1Char('|'));
    const bool debug = DebugMenu::isAvailable();
    // This leaves the whole method, so anything that must run on every render has to stand above
    // it.
    if (m_topBar && joined == m_topBarKey)
        return;
    m_topBarKey = joined;
    // The duration is widened before it is multiplied: 90 seconds become 90000 ms without passing
    // through a narrower type. Outside debug builds the two timer callbacks are empty functions.
    VideoCallTopBar::Inputs inputs { .partnerName = m_room.args().partnerName,
        .isVerified = false,
        .isDMCall = dm,
        .callDurationMs = qint64(controller.callDuration().count()) * 1000,
        .isUnlimited = controller.isUnlimited,
        .connectionQuality = controller.connectionQuality(),
        .participants = m_room.participants(),
        // Free time and the developer menu: development builds only.
        .onTimerTap = debug ? std::function<void()>([room] { room->onTimerTap(); }) : nullptr,
        .onTimerLongPress = debug ? std::function<void()>([room] { room->showDebugMenu(); }) : nullptr,
        .formatDuration = [](qint64 ms) { return VideoRoomScreenV2::formatDuration(std::chrono::milliseconds(ms)); } };
    // Updated in place: a press on the pill outlives the second's tick.
    if (m_topBar)
        m_topBar->setInputs(std::move(inputs));
    else
        nativeRoomReplace(m_topBar, new VideoCallTopBar(std::move(inputs), this));
}

void NativeRoomLayers::renderPanels()
{
    const bool dm = isDM();
    const ChatFeature& chat = *m_room.chatFeature();
    // The coach's inputs are refreshed even while its card is hidden, so it is up to date when it
    // appears. A direct call hides all five overlays handled here, whatever their own flags say.
    m_coachOverlay->setInputs({ .tip = m_room.currentCoachTip(),
        .tipsRemaining = m_room.tipsRemaining(),
        .isListening = m_room.isCoachListening(),
        .showUpgradePrompt = m_room.showCoachUpgradePrompt(),
        .isPro = TalvioCoachService::instance().isPro() });
    m_coachOverlay->setVisible(!dm && m_room.showAIAssistant());
    m_captions->setVisible(!dm && m_room.showCaptions());
    m_messages->setVisible(!dm && chat.showMessages);
    m_reactions->setVisible(!dm);
    m_icebreakers->setVisible(!dm && m_room.icebreakerFeature()->isVisible());
}

void NativeRoomLayers::place()
{
    const NativeRoomStyle& style = NativeRoomStyle::standard();
    const CoachStyle& coach = CoachStyle::standard();
    const QRect area = rect();
    if (m_audio)
        m_audio->setGeometry(area);
    if (isDM()) {
        m_layoutFrame->setGeometry(area);
    } else {
        // In a view of 390 by 844 the frame starts at 8, 60 and measures 374 by 776: the top bar's
        // height is kept free above, and the inset at the sides and below.
        m_layoutFrame->setGeometry(style.layoutInset, style.topBarHeight, area.width() - 2 * style.layoutInset,
            area.height() - style.topBarHeight - style.layoutInset);
    }
    if (m_banner) {
        const int width = area.width() - 2 * style.bannerInset;
        m_banner->setGeometry(style.bannerInset, style.bannerTop, width, m_banner->heightForWidth(width));
    }
    if (m_topBar)
        m_topBar->setGeometry(0, 0, area.width(), m_topBar->sizeHint().height());

    // The button is placed first because its height is used to line up the utility bar.
    m_coachButton->placeBottomLeft();
    const int bottomLine = area.height() - coach.switchInset;
    if (m_utilityBar) {
        // The bar keeps its own 88-pixel lead; it is only as wide as its row, so the controls at
        // the right stay reachable.
        const QSize bar = m_utilityBar->sizeHint();
        // Centres the bar on a strip as tall as the button that ends at the bottom line. With a
        // button of 56 and a bar of 40, the bar's top lies 48 above that line and its bottom 8
        // above it.
        m_utilityBar->setGeometry(
            0, bottomLine - bar.height() - (m_coachButton->height() - bar.height()) / 2, bar.width(), bar.height());
    }

    // The coach's card, the captions and the messages, bottom up from above the bars.
    int columnBottom = area.height() - style.panelColumnBottom;
    // A view 390 wide leaves 286 for the column, between the left edge and the room kept for the
    // heart column. The floor of zero covers a view narrower than the two margins, such as before
    // the first real resize.
    const int columnWidth = std::max(0, area.width() - style.edgeInset - style.panelColumnRight);
    if (!m_messages->isHidden()) {
        const int height = m_messages->sizeHint().height();
        m_messages->setGeometry(style.edgeInset, columnBottom - height, columnWidth, height);
        // Each visible panel moves the line up for the next. From 756 in a view 844 high, messages
        // 120 tall start at 636 and the next panel ends at 626. A hidden panel takes neither
        // height nor gap.
        columnBottom -= height + style.panelGap;
    }
    if (!m_captions->isHidden()) {
        m_captions->setGeometry(style.edgeInset, columnBottom, columnWidth, 0);
        columnBottom -= style.panelGap;
    }
    if (!m_coachOverlay->isHidden()) {
        // Stretched to the column, as the captions and the messages are.
        const int cardWidth = columnWidth + 2 * coach.cardShadowMargin;
        const int height = m_coachOverlay->heightForWidth(cardWidth);
        // The widget is larger than its card by the shadow margin on each side. It is shifted left
        // and down by that margin so that the card itself, not its shadow, meets the column's
        // edges.
        m_coachOverlay->setGeometry(style.edgeInset - coach.cardShadowMargin,
            columnBottom - height + coach.cardShadowMargin, cardWidth, height);
    }
    m_reactions->setGeometry(area);
    const QPointF drag = m_room.icebreakerFeature()->dragOffset();
    // The drag is added to the resting place at 24, 120: an offset of 10.4, -20.6 puts the overlay
    // at 34, 99. It is read here, so a drag shows once a render or a resize calls place().
    m_icebreakers->setGeometry(style.icebreakerInset + qRound(drag.x()), style.icebreakerTop + qRound(drag.y()),
        area.width() - 2 * style.icebreakerInset, m_icebreakers->sizeHint().height());
    m_reconnecting->setGeometry(area);
    if (m_extensionSuccess)
        m_extensionSuccess->setGeometry(area);
    placeMoving();

    // The coach button sits in the utility bar's empty lead, so it goes above it.
    for (QWidget* layer : std::initializer_list<QWidget*> { m_audio, m_layoutFrame, m_banner, m_leftControls,
             m_callControls, m_utilityBar, m_coachButton, m_heartColumn, m_coachOverlay, m_captions, m_messages,
             m_reactions, m_icebreakers, m_topBar, m_reconnecting, m_extensionSuccess.data() }) {
        // Each raise() puts a layer above all its siblings, so the last in the list ends on top.
        // This is repeated on every pass because a newly made bar would otherwise lie above layers
        // meant to cover it.
        if (layer)
            layer->raise();
    }
}

// The parts that move with the controls: the cluster, the group column and the heart column.
void NativeRoomLayers::placeMoving()
{
    const NativeRoomStyle& style = NativeRoomStyle::standard();
    const int bottomLine = height() - CoachStyle::standard().switchInset;
    if (m_callControls) {
        // The cluster opens upwards from the bottom-right corner, by as much as the heart column
        // rises, and keeps that room until it has folded again.
        const QSize size = m_callControls->sizeHint();
        const int folded = size.height() - m_callControls->trayHeight();
        // With the standard style this is 272 - 88 = 184. A folded cluster 56 high thus gets 240
        // while the heart column is off its low position, and its bottom edge stays on the same
        // line throughout.
        const int lift = style.heartColumnBottomExpanded - style.heartColumnBottom;
        const int height = std::max(size.height(), folded + (m_heartMove->value() > 0.0 ? lift : 0));
        m_callControls->setGeometry(
            width() - style.edgeInset - size.width(), bottomLine - height, size.width(), height);
    }
    if (m_leftControls) {
        const QSize size = m_leftControls->sizeHint();
        const double slide = Curves::easeInOutCubic.transform(m_controlsSlide->value());
        // Fully hidden, a column 80 wide sits at -120, past the left edge with half its width to
        // spare; halfway through the eased slide it is at -60, and shown it is at 0.
        const int x = int(std::lround(-style.controlsSlideWidths * size.width() * (1.0 - slide)));
        m_leftControls->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
        if (m_leftFade)
            m_leftFade->setOpacity(Curves::easeInOut.transform(m_controlsFade->value()));
    }
    if (m_heartColumn) {
        const double t = Curves::easeInOutCubic.transform(m_heartMove->value());
        // The distance from the view's bottom to the column's: 88 with the controls hidden, 180
        // halfway through the eased move, 272 with them shown.
        const int lift = int(
            std::lround(style.heartColumnBottom + (style.heartColumnBottomExpanded - style.heartColumnBottom) * t));
        // The size has to be settled first, since the position is worked out from the column's own
        // width and height.
        m_heartColumn->adjustSize();
        m_heartColumn->move(
            width() - style.edgeInset - m_heartColumn->width(), height() - lift - m_heartColumn->height());
    }
}

void NativeRoomLayers::paintEvent(QPaintEvent*)
{
    // Fills the area the layers leave bare, such as the strip around the inset layout.
    QPainter(this).fillRect(rect(), NativeRoomStyle::standard().page);
}

void NativeRoomLayers::resizeEvent(QResizeEvent*)
{
    // A new size changes only geometry, so no widget is made again here.
    place();
}
