#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class PhotoFeature;
class UtilityButton;

// The camera button of the utility row, drawn from the photo feature's state: a timer while a
// countdown runs, active once photos are approved (its icon orange while the own request still
// waits), and while the partner asks, a floating approve/deny prompt above it.
class PhotoButton : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool isApproved = false;
        bool isRequestPending = false;
        bool hasIncomingRequest = false;
        bool isCountingDown = false;
    };

    PhotoButton(State state, std::function<void()> onTap, std::function<void()> onApprove, std::function<void()> onDeny,
        QWidget* parent = nullptr);
    // The button as the feature's state is now, wired to the feature's tap, approve and deny.
    static PhotoButton* forFeature(PhotoFeature& feature);
    ~PhotoButton() override;

    void setState(State state);
    const State& state() const { return m_state; }
    UtilityButton* button() const { return m_button; }
    // The floating prompt; a child of the button's parent so it is not clipped. Null while hidden.
    QWidget* prompt() const { return m_prompt; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePrompt();

    State m_state;
    std::function<void()> m_onApprove;
    std::function<void()> m_onDeny;
    UtilityButton* m_button;
    QPointer<QWidget> m_prompt;
};
