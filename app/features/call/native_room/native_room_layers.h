#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AIAssistantButton;
class AIAssistantOverlay;
class AnimationController;
class AudioCallOverlay;
class CallClipFrame;
class CallControls;
class CaptionsOverlay;
class ExtensionSuccessOverlay;
class FloatingReactionsOverlay;
class IcebreakerOverlay;
class LeftSideControls;
class MessagesOverlay;
class NetworkWarningBanner;
class QGraphicsOpacityEffect;
class ReconnectingOverlay;
class StandaloneReactionButton;
class UtilityBar;
class VideoCallTopBar;
class VideoLayoutSwitcher;
class VideoRoomScreenV2;

// The native room's call view: thirteen layers over a black page, bottom first, each present as
// the room's state says. It is the boundary the photo feature captures, so nothing drawn for the
// photo itself lies in it. Every bar takes its inputs when made: it is made again when what it
// shows has changed; the video layout only when its own inputs have.
class NativeRoomLayers : public QWidget {
    Q_OBJECT
public:
    enum Layer {
        audioOnly = 1,
        videoLayout,
        networkWarning,
        controls,
        coachButton,
        utilityBar,
        heartColumn,
        panelColumn,
        floatingReactions,
        icebreakers,
        topBar,
        reconnecting,
        extensionSuccess,
    };

    explicit NativeRoomLayers(VideoRoomScreenV2& room, QWidget* parent = nullptr);

    // Brings every layer up to the room's state.
    void render();
    // The layers present now, bottom first.
    QList<Layer> presentLayers() const;

    AudioCallOverlay* audioOverlay() const { return m_audio; }
    VideoLayoutSwitcher* switcher() const { return m_switcher; }
    QWidget* layoutFrame() const;
    NetworkWarningBanner* banner() const { return m_banner; }
    CallControls* callControls() const { return m_callControls; }
    LeftSideControls* leftControls() const { return m_leftControls; }
    AIAssistantButton* coachButtonView() const { return m_coachButton; }
    UtilityBar* utilityBarView() const { return m_utilityBar; }
    StandaloneReactionButton* heartColumnView() const { return m_heartColumn; }
    AIAssistantOverlay* coachOverlay() const { return m_coachOverlay; }
    CaptionsOverlay* captions() const { return m_captions; }
    MessagesOverlay* messages() const { return m_messages; }
    FloatingReactionsOverlay* reactionsOverlay() const { return m_reactions; }
    IcebreakerOverlay* icebreakerOverlay() const { return m_icebreakers; }
    VideoCallTopBar* topBarView() const { return m_topBar; }
    ReconnectingOverlay* reconnectingOverlay() const { return m_reconnecting; }
    ExtensionSuccessOverlay* extensionSuccessOverlay() const;
    // The group controls' shown share, 0 hidden to 1 shown (it fades and slides).
    double groupControlsShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void renderLayout();
    void renderControls();
    void renderBars();
    void renderPanels();
    void place();
    void placeMoving();
    QWidget* buildLayout() const;
    QString layoutKey() const;
    bool isDM() const;
    bool isAudioView() const;

    VideoRoomScreenV2& m_room;
    AudioCallOverlay* m_audio = nullptr;
    QString m_audioKey;
    CallClipFrame* m_layoutFrame = nullptr;
    VideoLayoutSwitcher* m_switcher = nullptr;
    QString m_layoutKey;
    NetworkWarningBanner* m_banner = nullptr;
    std::optional<bool> m_bannerPoor;
    CallControls* m_callControls = nullptr;
    LeftSideControls* m_leftControls = nullptr;
    QGraphicsOpacityEffect* m_leftFade = nullptr;
    QString m_controlsKey;
    AnimationController* m_controlsFade;
    AnimationController* m_controlsSlide;
    AnimationController* m_heartMove;
    AIAssistantButton* m_coachButton = nullptr;
    UtilityBar* m_utilityBar = nullptr;
    QString m_utilityKey;
    StandaloneReactionButton* m_heartColumn = nullptr;
    std::optional<bool> m_heartFilled;
    AIAssistantOverlay* m_coachOverlay = nullptr;
    CaptionsOverlay* m_captions = nullptr;
    MessagesOverlay* m_messages = nullptr;
    FloatingReactionsOverlay* m_reactions = nullptr;
    IcebreakerOverlay* m_icebreakers = nullptr;
    VideoCallTopBar* m_topBar = nullptr;
    QString m_topBarKey;
    ReconnectingOverlay* m_reconnecting = nullptr;
    QPointer<ExtensionSuccessOverlay> m_extensionSuccess;
};
