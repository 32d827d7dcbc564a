// The native room's developer menu: timers, extension sheets, partner events, connection
// quality, controls and layouts, each reached by hand. Development builds only.

#include "app/features/call/debug/debug_menu.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/mock_participants.h"
#include "app/features/coins/extension_modal.h"
#include "app/utils/flag_notifier.h"

#include <QDebug>

namespace {

// Grid has no return of its own: it breaks out to the final return, which also answers for a value
// outside the four enumerators, so a name always comes back.
QString debugLayoutName(VideoLayoutMode mode)
{
    switch (mode) {
    case VideoLayoutMode::pip:
        return QStringLiteral("pip");
    case VideoLayoutMode::split:
        return QStringLiteral("split");
    case VideoLayoutMode::pinned:
        return QStringLiteral("pinned");
    case VideoLayoutMode::grid:
        break;
    }
    return QStringLiteral("grid");
}

} // namespace

// Gives for example "Current: 2 participants, pip layout". showDebugMenu calls this while it fills
// in the callbacks, so the menu receives the text as it stood at opening; later changes to the
// list or layout need a new call.
QString VideoRoomScreenV2::debugStatusText() const
{
    return QStringLiteral("Current: %1 participants, %2 layout")
        .arg(m_participants.size())
        .arg(debugLayoutName(m_layoutMode));
}

// Picture-in-picture is given exactly two participants before the layout is applied: with five in
// the list the first two stay, with one the list is replaced by two mock rows. The other layouts
// take the list as it is.
void VideoRoomScreenV2::debugSetLayout(VideoLayoutMode mode)
{
    if (mode == VideoLayoutMode::pip) {
        // The list is replaced here, not topped up, so a lone participant is dropped in favour of
        // the first two rows of the mock table.
        if (m_participants.size() < 2)
            m_participants = MockParticipants::table().mid(0, 2);
        else if (m_participants.size() > 2)
            m_participants = m_participants.mid(0, 2);
    }
    setLayoutMode(mode);
}

void VideoRoomScreenV2::debugAddParticipant()
{
    // The limit also protects the lookup below: the current size is the index of the next mock
    // row, so with three present row 3 is added, and the highest index ever asked for is 7. The
    // table must hold at least eight rows, because at() does not accept an index past the end.
    if (m_participants.size() >= 8)
        return;
    m_participants.append(MockParticipants::table().at(m_participants.size()));
    // From the third participant on, the layout is forced to grid. It is assigned directly because
    // the rebuild that follows shows both changes at once.
    if (m_participants.size() > 2)
        m_layoutMode = VideoLayoutMode::grid;
    rebuild();
}

void VideoRoomScreenV2::debugRemoveParticipant()
{
    // Two participants are the floor, so removeLast never meets an empty list.
    if (m_participants.size() <= 2)
        return;
    m_participants.removeLast();
    // Only the step from three to two falls back to picture-in-picture; going from five to four
    // keeps the current layout.
    if (m_participants.size() == 2)
        m_layoutMode = VideoLayoutMode::pip;
    rebuild();
}

// A missing key counts as true, so the first toggle of an untouched "isMicOn" writes false and the
// second writes true. The first list entry is taken as the partner, whichever participant that is.
void VideoRoomScreenV2::debugTogglePartnerFlag(const QString& key)
{
    if (m_participants.isEmpty())
        return;
    // This has to be a reference: a copy of the map would take the new value and leave the list
    // unchanged. The test above is needed because first() requires a list that is not empty.
    QVariantMap& partner = m_participants.first();
    partner.insert(key, !partner.value(key, true).toBool());
    rebuild();
}

// Switching on stops the countdown and redraws. Switching off does not bring back the time that
// was left: the call gets a fresh 300 seconds, set before the timer is started.
void VideoRoomScreenV2::debugTogglePermanentConnection()
{
    m_controller->isUnlimited = !m_controller->isUnlimited;
    if (m_controller->isUnlimited) {
        m_controller->cancelCallTimer();
        rebuild();
        return;
    }
    m_controller->setCallDuration(std::chrono::seconds(300));
    startCallTimer();
}

void VideoRoomScreenV2::showDebugMenu()
{
    if (!DebugMenu::isAvailable() || !mounted())
        return;
    // The callbacks may be called after the room has been destroyed; a QPointer then reads as
    // null, where a captured plain pointer would dangle.
    QPointer<VideoRoomScreenV2> self(this);
    // Every action finds the room still there, or does nothing.
    const auto on = [self](std::function<void(VideoRoomScreenV2&)> action) {
        // Turns an action on a room into a callback without arguments. The test runs at each call,
        // not when the menu is built, and the action is copied into the lambda so that it outlives
        // this function.
        return [self, action] {
            if (stillShown(self))
                action(*self);
        };
    };
    // Makes an action that presets the controller and then opens the sheet. The values stay in the
    // controller afterwards, so they also show up in the extension fields of the event that
    // finishEnding reports.
    const auto extensionModal = [](bool wasExtended, int count) {
        return [wasExtended, count](VideoRoomScreenV2& room) {
            room.m_controller->wasExtended = wasExtended;
            room.m_controller->extensionCount = count;
            room.showExtensionModal();
        };
    };
    // Callbacks that receive a value, such as a duration or a name, cannot use the helper above,
    // which makes callbacks without arguments. They repeat the stillShown test themselves, and a
    // new one of that kind must do the same.
    DebugMenuCallbacks callbacks {
        .onSetTimer =
            [self](std::chrono::seconds duration) {
                if (stillShown(self))
                    self->m_controller->setCallDuration(duration);
            },
        .onExtensionModalFresh = on(extensionModal(false, 0)),
        .onExtensionModalAlreadyExtended = on(extensionModal(true, 1)),
        .onExtensionModalMax = on(extensionModal(false, 2)),
        .onShowExtensionModal = on([](VideoRoomScreenV2& room) {
            // The options are kept for use after this action has returned, so the paywall callback
            // holds a guarded pointer instead of the room reference.
            QPointer<VideoRoomScreenV2> guard(&room);
            ExtensionModalOptions options;
            options.userTier = room.m_userTier;
            options.isPrivateRoom = false;
            options.onShowPaywall = [guard] {
                if (guard)
                    guard->showPaywall();
            };
            // A choice made in this sheet is only logged; the callback neither charges coins nor
            // adds time.
            options.onExtend = [](ArcadeExtension choice, bool coverBoth) {
                qDebug().noquote() << "🧪 Debug: Selected " + ExtensionModal::label(choice) << coverBoth;
            };
            // Opens with the count and flag the controller holds now, unlike the three entries
            // above, which overwrite them first.
            ExtensionModal::show(
                &room, room.m_controller->extensionCount, room.m_controller->wasExtended, std::move(options));
        }),
        .onTriggerTimesUp = on([](VideoRoomScreenV2& room) { room.showTimesUpModal(); }),
        .onPartnerDisconnected = on([](VideoRoomScreenV2& room) { room.showPartnerDisconnectedModal(); }),
        .onPartnerLeft = on([](VideoRoomScreenV2& room) { room.showPartnerLeftModal(); }),
        .onPartnerExtends = on([](VideoRoomScreenV2& room) {
            room.m_controller->partnerExtendedNotifier().setValue(true);
            room.showNotice(
                { QStringLiteral("Partner extended! Modal will close if open."), Notice::Tone::success, 4000 });
        }),
        .onConnectionSuccess = on([](VideoRoomScreenV2& room) { room.showConnectionSuccessModal(); }),
        .onGetHearts = on([](VideoRoomScreenV2& room) { room.showGetHeartsScreen(); }),
        .onSetHearts =
            [self](double hearts) {
                if (stillShown(self))
                    self->setHeartsBalance(hearts);
            },
        .onAddHearts =
            [self](double hearts) {
                // The sum starts from the balance at the moment of the call, so repeated additions
                // build up: 10 plus 5 plus 5 gives 20.
                if (stillShown(self))
                    self->setHeartsBalance(self->m_heartsBalance + hearts);
            },
        .onSimulateDisconnect = on([](VideoRoomScreenV2& room) { room.m_controller->startReconnecting(); }),
        .onRestoreConnection = on([](VideoRoomScreenV2& room) {
            if (room.m_controller->isReconnecting())
                room.m_controller->stopReconnecting();
        }),
        .onSetConnectionQuality =
            [self](const QString& name) {
                if (!stillShown(self))
                    return;
                using Quality = VideoRoomController::ConnectionQuality;
                // The comparison is exact, and every name other than "excellent" and "fair" ends
                // as poor, including "Excellent" with a capital.
                const Quality quality = name == QLatin1String("excellent") ? Quality::excellent
                    : name == QLatin1String("fair")                        ? Quality::fair
                                                                           : Quality::poor;
                self->m_controller->setConnectionQuality(quality);
            },
        .onToggleMic
        = on([](VideoRoomScreenV2& room) { room.m_controller->setMicEnabled(!room.m_controller->isMicEnabled()); }),
        .onToggleVideo
        = on([](VideoRoomScreenV2& room) { room.m_controller->setVideoEnabled(!room.m_controller->isVideoEnabled()); }),
        .onTogglePermanentConnection = on([](VideoRoomScreenV2& room) { room.debugTogglePermanentConnection(); }),
        .onTogglePartnerMic
        = on([](VideoRoomScreenV2& room) { room.debugTogglePartnerFlag(QStringLiteral("isMicOn")); }),
        .onTogglePartnerVideo
        = on([](VideoRoomScreenV2& room) { room.debugTogglePartnerFlag(QStringLiteral("isVideoOn")); }),
        .onEndCallModal = on([](VideoRoomScreenV2& room) { room.handleEndCall(); }),
        .onOptionsModal = on([](VideoRoomScreenV2& room) { room.m_reportBlockFeature->showUtilityModal(); }),
        .onReactionsPicker = on([](VideoRoomScreenV2& room) { room.showReactionsPicker(); }),
        .onToggleCaptions = on([](VideoRoomScreenV2& room) { room.toggleCaptions(); }),
        // Only the panel: the coach is neither started nor stopped from here.
        .onToggleAIAssistant = on([](VideoRoomScreenV2& room) {
            room.m_showAIAssistant = !room.m_showAIAssistant;
            room.rebuild();
        }),
        .onToggleMessages = on([](VideoRoomScreenV2& room) { room.toggleMessages(); }),
        .onConversationHistory = on([](VideoRoomScreenV2& room) { room.showConversationHistory(); }),
        .onSetLayout =
            [self](const QString& name) {
                if (!stillShown(self))
                    return;
                // Any name other than "pip" and "split" selects grid, so pinned cannot be reached
                // from this entry. Going through debugSetLayout keeps the two-participant rule for
                // picture-in-picture.
                self->debugSetLayout(name == QLatin1String("pip") ? VideoLayoutMode::pip
                        : name == QLatin1String("split")          ? VideoLayoutMode::split
                                                                  : VideoLayoutMode::grid);
            },
        .onAddParticipant = on([](VideoRoomScreenV2& room) { room.debugAddParticipant(); }),
        .onRemoveParticipant = on([](VideoRoomScreenV2& room) { room.debugRemoveParticipant(); }),
        .statusText = debugStatusText(),
    };
    DebugMenu::show(this, callbacks);
}
