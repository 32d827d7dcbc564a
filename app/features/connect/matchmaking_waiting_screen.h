#pragma once

#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/features/connect/searching_backdrop.h"

#include <QPointer>
#include <QWidget>

class AnimationController;
class PeepViewMount;
class RequeueNotice;
class SearchingView;

// The full-screen route from the start of a search until a video room opens or the user leaves.
// It shows one view per state of the controller, which holds the logic, and fades between them.
class MatchmakingWaitingScreen : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of service (none for mock and party screens).
    MatchmakingWaitingScreen(
        MatchmakingWaitingOptions options, MatchmakingService* service = nullptr, QWidget* parent = nullptr);
    ~MatchmakingWaitingScreen() override;

    MatchmakingWaitingController& controller() { return *m_controller; }
    // The requeue notice while it is open.
    RequeueNotice* requeueNotice() const;
    // The key of the view shown: "searching" while searching; otherwise the first that applies
    // of "idleCheck", "error", "timeout", "matchFound", "waitingForPartner" or "party_waiting",
    // "matchPreview" or "party_match_preview".
    QString contentKey() const;
    // The view shown for the current key.
    QWidget* currentView() const { return m_view; }
    // Where the peep page's web view is kept mounted, 1 × 1 and out of sight, while it loads
    // before its meeting runs (the page must be mounted to load); hidden while searching.
    QWidget* peepSlot() const;
    // The picture of the view going away while the next one fades in (none once faded).
    QWidget* fadingView() const { return m_fadeOut; }
    // The searching view while it is shown.
    SearchingView* searchingView() const { return m_searchingView; }
    // Where the peep page's view goes: the match views place its selfie indicator and video
    // background.
    PeepViewMount* peepMount() const { return m_peepMount; }

    static constexpr qint64 kRequeueNoticeMs = 3000;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Escape and the mouse's back button are this desktop's system back.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void close();
    void openDesktopRoom(const MatchedRoom& room);
    void openMockRoom();
    void showRequeueMessage();
    void dismissRequeueNotice();

    MatchmakingWaitingController* m_controller = nullptr;
    QWidget* buildView(const QString& key);
    void showView(const QString& key);

    void fadeOut(QWidget* leaving);

    QList<FloatingParticle> m_particles;
    QString m_viewKey;
    // Whose peep video the wait for the partner was drawn with.
    int m_peepLook = 0;
    QWidget* m_view = nullptr;
    SearchingView* m_searchingView = nullptr;
    QPointer<QWidget> m_fadeOut;
    AnimationController* m_fade = nullptr;
    PeepViewMount* m_peepMount = nullptr;
    QPointer<RequeueNotice> m_requeueNotice;
    bool m_started = false;
};
