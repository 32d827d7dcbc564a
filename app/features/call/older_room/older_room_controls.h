#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

// The older room's bottom row over a dark gradient: the heart (when the flag is on), "Mic",
// "Camera" and "End", each a round button with its label under it.
class OlderRoomControls : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onHeart {};
        std::function<void()> onHeartLongPress {};
        std::function<void()> onMic {};
        std::function<void()> onCamera {};
        std::function<void()> onEnd {};
    };
    struct State {
        bool showHeart = false;
        bool heartHighlighted = false;
        bool wasExtended = false;
        bool isMicOn = true;
        bool isCameraOn = true;
        // Without a microphone "Mic" is faint; its tap only says why.
        bool isMicAvailable = true;
    };

    explicit OlderRoomControls(Actions actions, QWidget* parent = nullptr);

    void setState(State state);
    const State& state() const { return m_state; }
    // The labels shown, left to right.
    QStringList labels() const;
    // The button with that label; none when it is not shown.
    QWidget* button(const QString& label) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Actions m_actions;
    State m_state;
    QList<QWidget*> m_buttons;
};
