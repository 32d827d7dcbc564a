#pragma once

#include <QWidget>

class AnimationController;

// The heart of the connection dialog: a glow, a disc holding a large heart, and two small hearts
// that fade in and rise once, over the last 70 % of a 600 ms run that starts when it is first
// shown.
class ConnectionSuccessIcon : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionSuccessIcon(QWidget* parent = nullptr);
    ~ConnectionSuccessIcon() override;

    // The small hearts' progress, 0 to 1, eased.
    double heartProgress() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* m_controller;
    bool m_started = false;
};
