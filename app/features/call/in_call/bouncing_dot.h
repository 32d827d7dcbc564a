#pragma once

#include <QWidget>

class AnimationController;

// A white dot that bobs 6 pixels up and back (600 ms each way, ease-in-out) for as long as it is
// shown, starting delayMs after it first appears.
class BouncingDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 8;
    static constexpr qint64 kPeriodMs = 600;
    static constexpr double kRise = 6.0;

    explicit BouncingDot(qint64 delayMs, QWidget* parent = nullptr);

    // How far up the dot is now, 0 to kRise.
    double lift() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qint64 m_delayMs;
    bool m_started = false;
    AnimationController* m_motion;
};
