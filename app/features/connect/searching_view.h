#pragma once

#include <QList>
#include <QWidget>

class AnimationController;
class FilledButton;
class LiveStatGroup;
class MatchmakingWaitingController;
class QLabel;
class RoundIconButton;
class SearchingBackdrop;
class TipHeadline;
class WaitingInfoChip;
class WaitingRadar;
struct FloatingParticle;

// The waiting screen's body while it searches: the moving backdrop, the radar, the rotating tip,
// the elapsed time, the wait estimate, the live counts and the way out. It reads the controller
// and asks it only to cancel.
class SearchingView : public QWidget {
    Q_OBJECT
public:
    SearchingView(
        MatchmakingWaitingController& controller, QList<FloatingParticle> particles, QWidget* parent = nullptr);

    // Reads the controller's state again.
    void refresh();

    WaitingRadar* radar() const { return m_radar; }
    TipHeadline* headline() const { return m_headline; }
    WaitingInfoChip* elapsedChip() const { return m_elapsedChip; }
    WaitingInfoChip* waitChip() const { return m_waitChip; }
    LiveStatGroup* chatting() const { return m_chatting; }
    LiveStatGroup* searching() const { return m_searching; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void startAnimations();
    void cancel();

    MatchmakingWaitingController& m_controller;
    SearchingBackdrop* m_backdrop = nullptr;
    WaitingRadar* m_radar = nullptr;
    TipHeadline* m_headline = nullptr;
    WaitingInfoChip* m_elapsedChip = nullptr;
    WaitingInfoChip* m_waitChip = nullptr;
    LiveStatGroup* m_chatting = nullptr;
    LiveStatGroup* m_searching = nullptr;
    RoundIconButton* m_close = nullptr;
    FilledButton* m_cancel = nullptr;
};
