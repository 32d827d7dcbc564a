#pragma once

#include <QWidget>

class AnimationController;

// The bell in its glowing disc, swinging about its centre with an elastic beat every 1.5 s.
class NotificationBell : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kSwingMs = 1500;
    // The swing's extent either way, in radians.
    static constexpr double kSwing = 0.1;

    explicit NotificationBell(QWidget* parent = nullptr);

    // The elastic in-out curve of the swing (period 0.4).
    static double elasticInOut(double t);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* m_swing;
};
