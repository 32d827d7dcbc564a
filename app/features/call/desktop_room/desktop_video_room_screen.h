#pragma once

#include "app/features/call/desktop_room/desktop_video_room_controller.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class AIAssistantButton;
class AIAssistantOverlay;
class AnimationController;
class CallControls;
class DesktopChatHistorySheet;
class DesktopRoomConnectingView;
class DesktopRoomErrorView;
class DesktopRoomPartnerWaitingView;
class DesktopRoomFeatures;
class DesktopRoomStrikeBanner;
class ExtensionSuccessOverlay;
class IcebreakerOverlay;
class MessagesOverlay;
class PhotoOverlay;
class QLabel;
class StandaloneReactionButton;
class UtilityBar;
class VideoCallTopBar;
struct InCallNotice;

// The one-to-one video room of a confirmed match on this desktop: the meeting runs in a web page
// under the call's layers (the moderation banner, the controls, the coach and utility buttons,
// the heart and end pair, the coach and chat column, the icebreaker cards, the extension and photo
// overlays and the top bar), which are on screen from the start, also over the connecting view.
// The error view replaces all of it while the room has an error. It marks the video-chat flow
// for as long as it is open.
class DesktopVideoRoomScreen : public QWidget {
    Q_OBJECT
public:
    // search: the search that found the match, handed on to the results.
    DesktopVideoRoomScreen(QString roomId, QString token, std::optional<QString> matchedUserId,
        std::optional<QString> partnerName, bool isVerified, bool isPrivateRoom,
        std::optional<MatchmakingSearch> search = std::nullopt, QWidget* parent = nullptr);
    ~DesktopVideoRoomScreen() override;

    const QString roomId;
    const QString token;
    const std::optional<QString> matchedUserId;
    const std::optional<QString> partnerName;
    const bool isVerified;
    const bool isPrivateRoom;

    DesktopVideoRoomController* controller() const { return m_controller; }
    DesktopRoomFeatures* features() const { return m_features; }
    DesktopRoomConnectingView* connectingView() const { return m_connecting; }
    DesktopRoomErrorView* errorView() const { return m_errorView; }
    // Over the call while the partner has not come.
    DesktopRoomPartnerWaitingView* partnerWaitingView() const { return m_partnerWaiting; }
    // Everything but the error view; also what a photo of the call would show.
    QWidget* callView() const { return m_callView; }
    DesktopRoomStrikeBanner* strikeBanner() const { return m_strikeBanner; }
    CallControls* callControls() const { return m_controls; }
    AIAssistantButton* coachButton() const { return m_coachButton; }
    AIAssistantOverlay* coachOverlay() const { return m_coachOverlay; }
    UtilityBar* utilityBar() const { return m_utilityBar; }
    StandaloneReactionButton* heartColumn() const { return m_heartColumn; }
    MessagesOverlay* messagesOverlay() const { return m_messages; }
    IcebreakerOverlay* icebreakerOverlay() const { return m_icebreakers; }
    // The extension confirmation while it shows.
    ExtensionSuccessOverlay* extensionSuccess() const;
    VideoCallTopBar* topBar() const { return m_topBar; }
    QLabel* notice() const { return m_notice; }

    // Opens the sheet of the chat's records so far.
    void showChatHistory();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderBars();
    void place();
    void placeHeartColumn();
    void close();
    // "Go Back" of the error view: back to the navigator's first route.
    void goBack();
    // Puts next in the room's place, with whatever was open above the room.
    void replaceRoom(QWidget* next);
    void showResults(const VideoSessionResult& result);
    void showWaitingScreen(MatchmakingService* service, bool showPartnerNoShowMessage);
    QCoro::Task<> showExtensionModal(bool timesUp);
    void showPaywall();
    void showNotice(const InCallNotice& notice);
    void turnIcebreakerPages(int index);
    void onChatTap();
    CallControls* makeControls();
    QString controlsKey() const;
    void onIcebreakerTap();

    DesktopVideoRoomController* m_controller;
    DesktopRoomFeatures* m_features = nullptr;
    QWidget* m_callView;
    DesktopRoomConnectingView* m_connecting;
    DesktopRoomPartnerWaitingView* m_partnerWaiting = nullptr;
    DesktopRoomErrorView* m_errorView;
    DesktopRoomStrikeBanner* m_strikeBanner;
    CallControls* m_controls;
    AIAssistantButton* m_coachButton;
    AIAssistantOverlay* m_coachOverlay;
    MessagesOverlay* m_messages = nullptr;
    QString m_messagesName;
    IcebreakerOverlay* m_icebreakers;
    PhotoOverlay* m_photoOverlay;
    QLabel* m_notice;
    quint64 m_noticeSerial = 0;
    UtilityBar* m_utilityBar = nullptr;
    QString m_utilityKey;
    StandaloneReactionButton* m_heartColumn = nullptr;
    std::optional<bool> m_heartFilled;
    AnimationController* m_heartMove;
    VideoCallTopBar* m_topBar = nullptr;
    QString m_topBarKey;
    QPointer<ExtensionSuccessOverlay> m_extensionSuccess;
    // The controls' height is kept at its opened size until the tray has folded.
    bool m_controlsFolding = false;
    int m_controlsFoldedHeight = 0;
    QString m_controlsKey;
};
