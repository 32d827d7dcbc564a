#pragma once

#include "app/features/connect/peep/peep_view_state.h"

#include <QPointer>
#include <QWidget>

class AnimationController;
class QGraphicsOpacityEffect;
class QLabel;

// The user's own peep video, small: a portrait frame with an amber border and glow that holds the
// peep page's view, and the amber line "They can see you".
class PeepSelfieIndicator : public QWidget {
    Q_OBJECT
public:
    explicit PeepSelfieIndicator(QWidget* parent = nullptr);

    // Places view in the frame; none empties it.
    void setVideo(QWidget* view);
    QWidget* video() const { return m_video; }
    QLabel* caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_frame;
    QLabel* m_caption;
    QPointer<QWidget> m_video;
};

// The partner's peep video, filling its area, fully opaque once it has faded in over 800 ms.
class PeepVideoBackground : public QWidget {
    Q_OBJECT
public:
    explicit PeepVideoBackground(QWidget* parent = nullptr);

    // Takes view in, fading it in when it was not shown here just before; none lets it go.
    void setVideo(QWidget* view);
    QWidget* video() const { return m_video; }
    // From 0 to 1 while the video fades in; 1 once it is in.
    double opacity() const;

private:
    QPointer<QWidget> m_video;
    AnimationController* m_fade;
    QGraphicsOpacityEffect* m_effect;
};

// Where the peep page's single view is on the waiting screen. While the page loads and its meeting
// has not started, the view stays mounted but out of sight (1 × 1 at (−1, −1)), so the page runs.
// Once the meeting runs, the partner's video fills videoBackground() (the partner peeps) or the
// user's own camera goes into selfieIndicator() (the user peeps);
// the screen's views place those two, and each is shown only while it has the video.
class PeepViewMount : public QObject {
    Q_OBJECT
public:
    explicit PeepViewMount(QWidget* screen);

    // Moves the view to where the state puts it; the screen calls it on each change.
    void sync(const PeepViewState& state);

    PeepSelfieIndicator* selfieIndicator() const { return m_selfie; }
    PeepVideoBackground* videoBackground() const { return m_background; }
    // The out-of-sight slot.
    QWidget* hiddenSlot() const { return m_hiddenSlot; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_hiddenSlot;
    PeepSelfieIndicator* m_selfie;
    PeepVideoBackground* m_background;
};
