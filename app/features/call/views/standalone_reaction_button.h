#pragma once

#include <QWidget>

#include <functional>

class CallTapTarget;

// The column at the right edge of a call: a heart that offers more time (filled once the call
// was extended) above the end-call button, which ends on a tap and on a long press alike, each
// through its own callback.
class StandaloneReactionButton : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool wasExtended = false;
        std::function<void()> onExtend {};
        std::function<void()> onEnd {};
        std::function<void()> onEndLongPress {};
    };

    explicit StandaloneReactionButton(Inputs inputs, QWidget* parent = nullptr);

    bool showsFilledHeart() const { return m_wasExtended; }
    QRectF heartRect() const;
    QRectF endRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_wasExtended;
};
