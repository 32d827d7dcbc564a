// The native room's screen: which view it shows, its layers, the video layouts' requests, the
// floating video's corner moves, the keyboard and the toggles.

#include "app/core/navigation/navigator.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/call/debug/debug_menu.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/chat_history_sheet.h"
#include "app/features/call/in_call/conversation_history_sheet.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/in_call_notice.h"
#include "app/features/call/in_call/notice_pill.h"
#include "app/features/call/in_call/photo_overlay.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/native_room/native_room_layers.h"
#include "app/features/call/native_room/native_room_style.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/call/video_connecting_transition.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/call_reaction_list.h"
#include "app/features/call/views/mock_participants.h"
#include "app/features/call/views/reactions_picker.h"
#include "app/platform/audio_session_plugin.h"
#include "app/platform/meeting_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/call/chime_service.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Hands every key event in the app to the room while it exists.
class NativeRoomKeyHandler final : public QObject {
public:
    // The room is the parent, so the handler cannot outlive the room it points to, even if
    // removeKeyHandler is not called.
    explicit NativeRoomKeyHandler(VideoRoomScreenV2* room)
        : QObject(room)
        , m_room(room)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key the room takes goes no further; one it leaves may pass this filter again on its
        // way up the widget chain, and is left again.
        if (event->type() == QEvent::KeyPress)
            return m_room->handleHardwareKeyboardEvent(static_cast<QKeyEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    VideoRoomScreenV2* m_room;
};

// The own camera's stand-in in mock tiles: a grey panel with a small spinner.
class NativeRoomCameraPreview final : public QWidget {
public:
    // The spinner belongs to this widget and the layout centres it; the grey comes from
    // paintEvent, since a plain QWidget subclass paints no fill of its own here.
    NativeRoomCameraPreview()
    {
        const NativeRoomStyle& style = NativeRoomStyle::standard();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new CircularProgressIndicator(
                              style.cameraSpinner, style.cameraSpinnerStroke, style.cameraSpinnerDiameter, this),
            0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), NativeRoomStyle::standard().cameraPreview);
    }
};

} // namespace

// ---- views ----

void VideoRoomScreenV2::buildView()
{
    // A child widget does not fill its own background by default, so without this the page colour
    // in the palette would not be painted.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, NativeRoomStyle::standard().page);
    setPalette(palette);
    m_reactions = new CallReactionList(this);
    // rebuild does nothing while m_layers is null. Once it is set, rebuild uses the other views
    // without checking them, so nothing between here and the last line of this method may trigger
    // one.
    m_layers = new NativeRoomLayers(*this, this);
    // The overlay takes a reference to the photo feature, which therefore has to exist before the
    // views are built and live as long as the overlay.
    m_photoOverlay = new PhotoOverlay(*m_photoFeature, this);
    m_connectingView = new VideoConnectingTransition(m_args.isAudioOnly, this);
    m_connectingView->setObjectName(QStringLiteral("nativeRoomConnecting"));
    auto* error = DesktopRoomErrorView::leavingRoute(this);
    error->setBackground(NativeRoomStyle::standard().page);
    error->setGaps(NativeRoomStyle::standard().errorIconToText, NativeRoomStyle::standard().errorTextToButton);
    error->setObjectName(QStringLiteral("nativeRoomError"));
    // The member has a more general type than the widget behind it. rebuild casts it back to
    // DesktopRoomErrorView, so no other kind of widget may be stored here.
    m_errorView = error;
    m_noticeLabel = new NoticePill(this);
    m_noticeLabel->setObjectName(QStringLiteral("roomNotice"));
    m_noticeLabel->setFont(NativeRoomStyle::standard().notice.font());
    m_noticeLabel->hide();
    rebuild();
}

// The photo overlay, the notice and the connecting and error views are siblings of the layers and
// not children, so grabbing this widget leaves them out of the picture.
QWidget* VideoRoomScreenV2::captureBoundary() const
{
    return m_layers;
}

VideoRoomScreenV2::View VideoRoomScreenV2::currentView() const
{
    // Joining is tested before the error, so a new attempt shows the connecting view even if an
    // earlier error is still set. Outside real mode neither applies and the call view is shown.
    if (m_isRealMode && m_controller->isJoiningChime())
        return View::connecting;
    if (m_isRealMode && m_controller->chimeError())
        return View::error;
    return View::call;
}

// The name given with the route wins if it is not empty. An audio-only DM call without one shows
// "Unknown"; other calls take the first participant's name, which is empty when the list is empty,
// because value(0) then returns a default entry.
QString VideoRoomScreenV2::displayPartnerName() const
{
    if (m_args.partnerName && !m_args.partnerName->isEmpty())
        return *m_args.partnerName;
    if (m_args.isAudioOnly && m_args.isDMCall)
        return QStringLiteral("Unknown");
    return m_participants.value(0).value(QStringLiteral("name")).toString();
}

// Single point through which state becomes visible: the methods here change members and then call
// this. It picks one of three views, renders the layers only when the call view is up, restores
// the stacking order and signals the change. Before buildView and after disposal it does nothing,
// so late callers need no check of their own.
void VideoRoomScreenV2::rebuild()
{
    if (m_disposed || !m_layers)
        return;
    const View view = currentView();
    m_connectingView->setVisible(view == View::connecting);
    m_errorView->setVisible(view == View::error);
    if (view == View::error)
        static_cast<DesktopRoomErrorView*>(m_errorView)->setMessage(m_controller->chimeError().value_or(QString()));
    m_layers->setVisible(view == View::call);
    m_photoOverlay->setVisible(view == View::call);
    if (view == View::call) {
        m_layers->render();
        static_cast<PhotoOverlay*>(m_photoOverlay)->refresh();
    }
    // Each raise puts its widget above the ones before it, so the list runs from bottom to top and
    // the notice ends up over everything else.
    for (QWidget* layer : { static_cast<QWidget*>(m_layers), m_photoOverlay, m_connectingView, m_errorView,
             static_cast<QWidget*>(m_noticeLabel) })
        layer->raise();
    emit stateChanged();
}

// Shows one notice at a time in a shared label; a new one replaces the text of the old. Each
// request is also kept in m_notices, even after the label has been hidden.
void VideoRoomScreenV2::showNotice(Notice notice)
{
    m_notices.append(notice);
    const NativeRoomStyle& style = NativeRoomStyle::standard();
    QColor fill = style.plainNotice;
    if (notice.tone == Notice::Tone::success)
        fill = style.successNotice;
    else if (notice.tone == Notice::Tone::failure)
        fill = style.failureNotice;
    else if (notice.tone == Notice::Tone::pink)
        fill = style.pinkNotice;
    std::optional<MaterialIcon> icon;
    if (notice.icon == Notice::Icon::check)
        icon = MaterialIcon::check_circle_outline;
    else if (notice.icon == Notice::Icon::heart)
        icon = MaterialIcon::favorite;
    QFont font = style.notice.font();
    // The partner's news stands out.
    if (notice.tone == Notice::Tone::pink)
        font.setWeight(QFont::Bold);
    m_noticeLabel->setFont(font);
    m_noticeLabel->setNotice(notice.text, icon, fill, style.noticeInk);
    // Placed only after the text is set, because centring uses the label's width: a room 400 wide
    // and a label 200 wide give x = 100.
    m_noticeLabel->move((width() - m_noticeLabel->width()) / 2, style.bannerTop);
    m_noticeLabel->show();
    m_noticeLabel->raise();
    // Ties the timer to this notice. Say a 3000 ms notice is followed after 2000 ms by one of 2000
    // ms: the first timer fires at 3000 with an old serial and leaves the label alone, and the
    // second hides it at 4000.
    const quint64 shown = ++m_noticeSerial;
    Clock::instance().schedule(notice.durationMs, this, [this, shown] {
        if (shown == m_noticeSerial)
            m_noticeLabel->hide();
    });
}

void VideoRoomScreenV2::showMicrophoneMissing()
{
    showNotice(
        { .text = QString::fromLatin1(InCallNotice::kNoMicrophone), .tone = Notice::Tone::plain, .durationMs = 3000 });
}

void VideoRoomScreenV2::resizeEvent(QResizeEvent*)
{
    // The views lie on top of one another at full size and no layout manages them, so their
    // geometry is set by hand. The hidden ones are resized too and fit as soon as they are shown.
    for (QWidget* view : { static_cast<QWidget*>(m_layers), m_photoOverlay, m_connectingView, m_errorView }) {
        if (view)
            view->setGeometry(rect());
    }
    m_noticeLabel->move((width() - m_noticeLabel->width()) / 2, NativeRoomStyle::standard().bannerTop);
}

VideoTileConfig VideoRoomScreenV2::videoTileConfig() const
{
    // Tiles count as real only once the engine exists; until then a real call is drawn with mock
    // tiles. The builder returns a new widget without a parent on each call, so whoever calls it
    // takes ownership.
    return VideoTileConfig { .participants = m_participants,
        .isRealMode = m_isRealMode && m_controller->chimeService() != nullptr,
        .isVideoEnabled = m_controller->isVideoEnabled(),
        .cameraPreviewBuilder = [] { return static_cast<QWidget*>(new NativeRoomCameraPreview); },
        .localPersonaName = MockParticipants::localPersonaName() };
}

// Translates a tile index into a meeting attendee. The index counts the others only: with
// attendees A (the user), B and C, 0 gives B, 1 gives C and 2 gives nothing.
std::optional<QString> VideoRoomScreenV2::getAttendeeIdForParticipantIndex(int index) const
{
    if (!m_isRealMode || !m_controller->chimeService())
        return std::nullopt;
    const auto* meeting = PluginRegistry::instance().find<MeetingClientPlugin>();
    if (!meeting)
        return std::nullopt;
    QStringList others;
    for (const MeetingAttendee& attendee : meeting->attendees()) {
        if (attendee.attendeeId != meeting->localAttendeeId())
            others << attendee.attendeeId;
    }
    if (index < 0 || index >= others.size())
        return std::nullopt;
    return others[index];
}

// ---- layout requests ----

void VideoRoomScreenV2::setLayoutMode(VideoLayoutMode mode)
{
    m_layoutMode = mode;
    rebuild();
}

void VideoRoomScreenV2::swapViews()
{
    m_isViewSwapped = !m_isViewSwapped;
    rebuild();
}

void VideoRoomScreenV2::setPiPMinimized(bool minimized)
{
    m_isPiPMinimized = minimized;
    rebuild();
}

void VideoRoomScreenV2::onPiPCornerChanged(PiPCorner corner)
{
    // A report of the corner already stored ends here. This matters after movePiPToCorner, which
    // stores the corner before it moves the floating video.
    if (corner == m_pipCorner)
        return;
    m_pipCorner = corner;
    rebuild();
}

void VideoRoomScreenV2::handleSplitViewLongPress(int index)
{
    HapticFeedback::mediumImpact();
    // Assigned and not toggled: index 1 swaps the views and any other index unswaps them, whatever
    // an earlier swap had left.
    m_isViewSwapped = index == 1;
    m_layoutMode = VideoLayoutMode::pip;
    rebuild();
}

void VideoRoomScreenV2::pinParticipant(int index)
{
    m_focusedParticipantIndex = index;
    m_isManuallyPinned = true;
    // The timer is made on the first pin and reused afterwards, so its timeout is connected just
    // once however often someone is pinned.
    if (!m_manualPinTimer) {
        m_manualPinTimer = new ClockTimer(this);
        m_manualPinTimer->setSingleShot(true);
        m_manualPinTimer->setInterval(NativeRoomStyle::standard().manualPinMs);
        connect(m_manualPinTimer, &ClockTimer::timeout, this, [this] {
            if (!mounted())
                return;
            // Only the pin is released; m_focusedParticipantIndex keeps its value.
            m_isManuallyPinned = false;
            rebuild();
        });
    }
    // A second pin starts the 30 s again.
    m_manualPinTimer->start();
    rebuild();
}

// Maps the current corner and an arrow key to the next corner. Only the two top corners have rows,
// and in each of them all four arrows lead to the other one: from topLeft, even Left goes to
// topRight.
const QHash<PiPCorner, QHash<int, PiPCorner>>& VideoRoomScreenV2::arrowTransitions()
{
    static const QHash<PiPCorner, QHash<int, PiPCorner>> table {
        { PiPCorner::topLeft,
            { { Qt::Key_Left, PiPCorner::topRight }, { Qt::Key_Right, PiPCorner::topRight },
                { Qt::Key_Up, PiPCorner::topRight }, { Qt::Key_Down, PiPCorner::topRight } } },
        { PiPCorner::topRight,
            { { Qt::Key_Left, PiPCorner::topLeft }, { Qt::Key_Right, PiPCorner::topLeft },
                { Qt::Key_Up, PiPCorner::topLeft }, { Qt::Key_Down, PiPCorner::topLeft } } },
    };
    return table;
}

void VideoRoomScreenV2::handleDirectionalArrow(int key)
{
    // A corner without a row, or a key without an entry, leaves the floating video where it is.
    // handleKeyEvent still counts the arrow as taken.
    const auto row = arrowTransitions().constFind(m_pipCorner);
    if (row == arrowTransitions().cend())
        return;
    const auto target = row->constFind(key);
    if (target != row->cend())
        movePiPToCorner(*target);
}

void VideoRoomScreenV2::movePiPToCorner(PiPCorner corner)
{
    // The corner is stored and drawn before the controller moves the video. The move is requested
    // even when the corner is unchanged, which brings a video back that is not resting there.
    if (corner != m_pipCorner) {
        m_pipCorner = corner;
        rebuild();
    }
    m_pipController.moveToCorner(corner);
}

void VideoRoomScreenV2::handleCornerTap(PiPCorner corner)
{
    m_highlightedCorner = corner;
    rebuild();
    // A second tap restarts the highlight: the first tap's timer finds a newer serial and leaves
    // the highlighted corner as it is.
    const quint64 serial = ++m_cornerHighlightSerial;
    Clock::instance().schedule(NativeRoomStyle::standard().cornerHighlightMs, this, [this, serial] {
        if (!mounted() || serial != m_cornerHighlightSerial)
            return;
        m_highlightedCorner.reset();
        rebuild();
    });
    movePiPToCorner(corner);
}

// ---- keyboard ----

void VideoRoomScreenV2::installKeyHandler()
{
    m_keyHandler = new NativeRoomKeyHandler(this);
    // Installed on the application and not on the room, because key events go to the widget that
    // has focus, which may lie outside the room.
    qApp->installEventFilter(m_keyHandler);
}

void VideoRoomScreenV2::removeKeyHandler()
{
    // May be called again after the handler is gone. The filter is taken off the application
    // before the object is deleted, and the member is already null by then.
    if (!m_keyHandler)
        return;
    qApp->removeEventFilter(m_keyHandler);
    delete std::exchange(m_keyHandler, nullptr);
}

bool VideoRoomScreenV2::handleHardwareKeyboardEvent(QKeyEvent* event)
{
    // Auto-repeat is left out so that a held key acts once; otherwise holding M would keep muting
    // and unmuting.
    if (m_disposed || event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    // The shortcuts act whatever has focus, a text field of the room's too: a key of the table
    // never reaches it. The room takes the keyboard back, but not from a sheet or dialog above
    // it, whose controls keep the focus.
    const Navigator* navigator = Navigator::of(this);
    const NavigatorRoute* top = navigator ? navigator->topRoute() : nullptr;
    // Another widget on the top route means that a sheet or dialog lies over the room. Without a
    // navigator the room counts as uncovered.
    const bool covered = top && top->widget() != this;
    // With no focus widget at all, isAncestorOf(nullptr) is false and the room takes the focus. A
    // focused child of the room keeps it.
    if (!covered && !isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != this && isVisible())
        setFocus();
    return handleKeyEvent(event);
}

// The result decides the key's fate: true makes the application filter swallow it, false lets it
// go on to the focused widget. A key added here is therefore no longer available for typing while
// the room exists.
bool VideoRoomScreenV2::handleKeyEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        toggleControlsVisibility();
        return true;
    case Qt::Key_M:
        HapticFeedback::lightImpact();
        toggleAudio();
        return true;
    case Qt::Key_V:
        HapticFeedback::lightImpact();
        toggleVideo();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        handleDirectionalArrow(event->key());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        HapticFeedback::mediumImpact();
        swapViews();
        return true;
    case Qt::Key_F:
        HapticFeedback::lightImpact();
        return true;
    case Qt::Key_P:
        m_pipController.toggleSize();
        return true;
    case Qt::Key_S:
        HapticFeedback::lightImpact();
        toggleCaptions();
        return true;
    case Qt::Key_A:
        HapticFeedback::lightImpact();
        toggleAIAssistant();
        return true;
    case Qt::Key_C:
        HapticFeedback::lightImpact();
        toggleMessages();
        return true;
    case Qt::Key_L:
        HapticFeedback::mediumImpact();
        // Goes to split from pip, and to pip from any other mode.
        setLayoutMode(m_layoutMode == VideoLayoutMode::pip ? VideoLayoutMode::split : VideoLayoutMode::pip);
        return true;
    case Qt::Key_Escape:
        // The open question takes its own Escape; over anything else, the room's sheets too,
        // Escape asks to end the call.
        if (m_isShowingEndCallModal)
            return false;
        handleEndCall();
        return true;
    default:
        return false;
    }
}

// ---- toggles ----

void VideoRoomScreenV2::toggleControlsVisibility()
{
    HapticFeedback::lightImpact();
    setControlsShown(!m_showControls);
}

void VideoRoomScreenV2::setControlsShown(bool shown)
{
    m_showControls = shown;
    rebuild();
}

QCoro::Task<> VideoRoomScreenV2::toggleAudio()
{
    QPointer<VideoRoomScreenV2> self(this);
    HapticFeedback::lightImpact();
    // Without a microphone the meeting refuses to unmute and the call shows itself muted.
    co_await m_controller->toggleAudio();
    // A change made while the controls are hidden brings them back, so that the new state can be
    // seen. The room is checked first because it may have closed during the wait.
    if (stillShown(self) && !m_showControls)
        setControlsShown(true);
}

QCoro::Task<> VideoRoomScreenV2::toggleVideo()
{
    QPointer<VideoRoomScreenV2> self(this);
    HapticFeedback::lightImpact();
    co_await m_controller->toggleVideo();
    if (stillShown(self) && !m_showControls)
        setControlsShown(true);
}

QCoro::Task<> VideoRoomScreenV2::switchCamera()
{
    HapticFeedback::lightImpact();
    // No member is used after the wait, so unlike its neighbours this method keeps no QPointer to
    // the room.
    co_await m_controller->switchCamera();
}

QCoro::Task<> VideoRoomScreenV2::toggleSpeaker()
{
    QPointer<VideoRoomScreenV2> self(this);
    HapticFeedback::lightImpact();
    auto* session = PluginRegistry::instance().find<AudioSessionPlugin>();
    // The button changes at once, before the session is configured, and also where there is no
    // audio session plugin. A failed configuration does not turn it back.
    m_isSpeakerOn = !m_isSpeakerOn;
    rebuild();
    if (!session)
        co_return;
    QStringList options { QStringLiteral("allowBluetooth") };
    // Turning the speaker on sends allowBluetooth and defaultToSpeaker; turning it off sends
    // allowBluetooth alone. The rest of the configuration is the same both ways.
    if (m_isSpeakerOn)
        options << QStringLiteral("defaultToSpeaker");
    QVariantMap configuration { { AudioSessionPlugin::kCategory, QStringLiteral("playAndRecord") },
        { AudioSessionPlugin::kCategoryOptions, options }, { AudioSessionPlugin::kMode, QStringLiteral("voiceChat") },
        { AudioSessionPlugin::kFocusGain, QStringLiteral("gain") } };
    // The outcome is not shown: where the platform has no such session it only says so.
    try {
        co_await session->configure(configuration);
    } catch (const std::exception& failure) {
        qDebug().noquote() << "🎥 VideoRoomV2: Speaker configuration failed:" << QString::fromUtf8(failure.what());
    }
}

QCoro::Task<> VideoRoomScreenV2::toggleAudioOnlyMute()
{
    QPointer<VideoRoomScreenV2> self(this);
    HapticFeedback::lightImpact();
    ChimeService* engine = m_isRealMode ? m_controller->chimeService() : nullptr;
    // Without an engine there is nothing to ask, and the controller's flag is simply flipped.
    if (!engine) {
        m_controller->setMicEnabled(!m_controller->isMicEnabled());
        co_return;
    }
    co_await engine->toggleAudio();
    // The engine is fetched again, as the controller may have dropped it during the wait. Its own
    // state is copied, so an unmute it refused still shows as muted.
    if (stillShown(self) && m_controller->chimeService())
        m_controller->setMicEnabled(m_controller->chimeService()->isAudioEnabled());
}

void VideoRoomScreenV2::toggleCaptions()
{
    m_showCaptions = !m_showCaptions;
    rebuild();
}

void VideoRoomScreenV2::toggleAIAssistant()
{
    m_showAIAssistant = !m_showAIAssistant;
    // The panel opens even when no tip can be requested: startAITipRotation then sets the upgrade
    // prompt instead of listening.
    if (m_showAIAssistant)
        startAITipRotation();
    else
        stopAITipRotation();
    rebuild();
}

void VideoRoomScreenV2::startAITipRotation()
{
    TalvioCoachService& coach = TalvioCoachService::instance();
    if (!coach.canRequestTip()) {
        m_showCoachUpgradePrompt = true;
        rebuild();
        return;
    }
    // The coach is a singleton that outlives the room, so its callbacks check a QPointer before
    // they touch any member.
    QPointer<VideoRoomScreenV2> self(this);
    coach.setCallbacks(this,
        { .onTipReceived =
                [self](const CoachTip& tip) {
                    if (!stillShown(self))
                        return;
                    self->m_currentCoachTip = tip;
                    self->rebuild();
                },
            .onTipsRemainingChanged =
                [self](int remaining) {
                    if (!stillShown(self))
                        return;
                    self->m_tipsRemaining = remaining;
                    // Running out of tips brings up the prompt for users who are not on pro; for
                    // pro users a count of 0 has no such effect.
                    if (remaining == 0 && !TalvioCoachService::instance().isPro())
                        self->m_showCoachUpgradePrompt = true;
                    self->rebuild();
                },
            .onError = [](const QString& message) { qDebug().noquote() << "🎥 VideoRoomV2: Coach error:" << message; },
            .onListeningStateChanged =
                [self](bool listening) {
                    if (!stillShown(self))
                        return;
                    self->m_isCoachListening = listening;
                    self->rebuild();
                } });
    // Started after the callbacks are set, so that a tip or state change that comes right away is
    // not missed.
    coach.startListening(m_args.roomId.value_or(QString()));
    m_isCoachListening = true;
    rebuild();
}

void VideoRoomScreenV2::stopAITipRotation()
{
    TalvioCoachService::instance().stopListening();
    // Set directly, without waiting for the coach to report that it has stopped.
    m_isCoachListening = false;
    rebuild();
}

void VideoRoomScreenV2::toggleMessages()
{
    m_chatFeature->showMessages = !m_chatFeature->showMessages;
    rebuild();
}

void VideoRoomScreenV2::onChatTap()
{
    HapticFeedback::lightImpact();
    m_chatFeature->showMessages = !m_chatFeature->showMessages;
    // Only opening the messages marks them as read; a tap that closes them leaves the count as it
    // is.
    if (m_chatFeature->showMessages)
        m_chatFeature->unreadCount = 0;
    rebuild();
}

void VideoRoomScreenV2::onChatLongPress()
{
    HapticFeedback::mediumImpact();
    // The history shows the messages too, so the count is cleared before the sheet opens, and the
    // rebuild takes the old number off the screen under it.
    m_chatFeature->unreadCount = 0;
    rebuild();
    showChatHistory();
}

void VideoRoomScreenV2::onIcebreakerTap()
{
    HapticFeedback::lightImpact();
    if (!m_layers)
        return;
    if (!m_icebreakerFeature->toggleCards()) {
        qDebug().noquote() << QStringLiteral("🎲 No icebreaker questions loaded yet");
        return;
    }
    // The same tap also hides the cards, and then there is no page to jump to.
    if (!m_icebreakerFeature->isVisible())
        return;
    // After the frame, and only while the cards are on screen.
    QPointer<IcebreakerOverlay> pages = m_layers->icebreakerOverlay();
    // The index is read now and carried into the delayed call, so the jump goes to the card that
    // was current at the tap.
    const int index = m_icebreakerFeature->currentIndex();
    Clock::instance().schedule(0, this, [pages, index] {
        if (pages && pages->isVisible())
            pages->jumpTo(index);
    });
}

void VideoRoomScreenV2::onUtilityTap()
{
    HapticFeedback::lightImpact();
    m_reportBlockFeature->showUtilityModal();
}

void VideoRoomScreenV2::onTimerTap()
{
    if (!DebugMenu::isAvailable())
        return;
    // Works only where the debug menu is available. It sets the call's duration to 5 seconds but
    // does not start the timer itself.
    m_controller->setCallDuration(std::chrono::seconds(5));
}

void VideoRoomScreenV2::showChatHistory()
{
    Navigator* navigator = Navigator::of(this);
    // Checked before the sheet is created: the sheet has no parent until the navigator gets it,
    // and would otherwise be left without an owner.
    if (!navigator)
        return;
    QPointer<VideoRoomScreenV2> self(this);
    auto* sheet = new ChatHistorySheet(*m_chatFeature, m_localUserName, [self] {
        if (stillShown(self))
            self->rebuild();
    });
    sheet->setObjectName(QStringLiteral("nativeChatHistory"));
    // The navigator is the context object, so the connection ends with it. removeRoute names this
    // sheet, so closing it does not depend on it being the topmost route.
    connect(sheet, &InCallSheet::closeRequested, navigator, [navigator, sheet] { navigator->removeRoute(sheet); });
    navigator->pushPopup(sheet,
        { .barrierColor = Qt::transparent,
            .barrierDismissible = true,
            .placement = PopupRouteOptions::Placement::bottomSheet });
}

void VideoRoomScreenV2::showConversationHistory()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Nothing in the call adds to the spoken conversation yet: the sheet says so.
    auto* sheet = new ConversationHistorySheet({}, m_localUserName);
    sheet->setObjectName(QStringLiteral("nativeConversationHistory"));
    // Closes the same way as the chat history: the sheet asks and the navigator removes exactly
    // this route.
    connect(sheet, &InCallSheet::closeRequested, navigator, [navigator, sheet] { navigator->removeRoute(sheet); });
    navigator->pushPopup(sheet,
        { .barrierColor = Qt::transparent,
            .barrierDismissible = true,
            .placement = PopupRouteOptions::Placement::bottomSheet });
}

void VideoRoomScreenV2::showReactionsPicker()
{
    if (!m_layers)
        return;
    // The picker calls back later, when a reaction is chosen. The weak pointer lets a choice made
    // after the list is gone be ignored.
    QPointer<CallReactionList> reactions = m_reactions;
    ReactionsPicker::show(m_layers, [reactions](const QString& emoji) {
        if (!reactions)
            return;
        reactions->add(emoji);
        qDebug().noquote() << emoji << "Sent reaction";
    });
}
