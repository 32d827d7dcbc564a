#pragma once

#include "app/features/connect/matchmaking_waiting_style.h"

#include <QWidget>

class AnimationController;

// The notice shown when a search starts again because the other person couldn't connect: a
// rounded card a little above the screen's centre that slides down into place while it fades in.
// It is the content of a popup whose barrier a tap closes; a tap below the card counts as one.
class RequeueNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kFirstLine = "The other person couldn't connect.";
    static constexpr auto kSecondLine = "Finding you someone new!";

    explicit RequeueNotice(QWidget* parent = nullptr);
    ~RequeueNotice() override;

    // The entrance, from 0 (above its place, transparent) to 1 (in place).
    double entrance() const;
    QRect cardRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int cardHeight() const;

    MatchmakingWaitingStyle m_style;
    AnimationController* m_entrance = nullptr;
};
