#pragma once

#include <QWidget>

#include <functional>

class AnimationController;
class CallControlButton;
class GlassCircle;
class QGraphicsOpacityEffect;

// The control cluster of a one-to-one call, at the bottom right: a glass column whose tray of
// microphone, camera and camera-switch buttons opens upwards above a chevron that folds it.
class CallControls : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool isMicEnabled = true;
        bool isVideoEnabled = true;
        bool isExpanded = true;
        std::function<void()> onToggleAudio {};
        std::function<void()> onToggleVideo {};
        std::function<void()> onSwitchCamera {};
        std::function<void()> onToggleExpanded {};
        bool showCameraSwitch = true;
    };

    explicit CallControls(Inputs inputs, QWidget* parent = nullptr);

    // The room folds and opens the tray; the tray grows and fades to its new state.
    void setExpanded(bool isExpanded);
    bool isExpanded() const { return m_inputs.isExpanded; }

    CallControlButton* micButton() const { return m_mic; }
    CallControlButton* cameraButton() const { return m_camera; }
    CallControlButton* switchButton() const { return m_switch; }
    GlassCircle* chevron() const { return m_chevron; }
    // The tray's height now (it animates).
    int trayHeight() const;

private:
    void applyTray();
    void buildChevron();

    Inputs m_inputs;
    QWidget* m_tray;
    QGraphicsOpacityEffect* m_trayFade;
    CallControlButton* m_mic;
    CallControlButton* m_camera;
    CallControlButton* m_switch = nullptr;
    GlassCircle* m_chevron = nullptr;
    QWidget* m_column;
    AnimationController* m_grow;
    AnimationController* m_fade;
    int m_fullTray = 0;
};
