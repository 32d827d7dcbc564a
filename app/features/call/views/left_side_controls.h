#pragma once

#include <QWidget>

#include <functional>

// The control column of the group layout, at the left edge and centred: microphone, camera,
// camera switch, end call and the chevron that hides the column.
class LeftSideControls : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool isMicEnabled = true;
        bool isVideoEnabled = true;
        std::function<void()> onToggleAudio {};
        std::function<void()> onToggleVideo {};
        std::function<void()> onSwitchCamera {};
        std::function<void()> onEndCall {};
        std::function<void()> onHide {};
    };

    explicit LeftSideControls(Inputs inputs, QWidget* parent = nullptr);
};
