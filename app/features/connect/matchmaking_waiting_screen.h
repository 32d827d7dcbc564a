#pragma once

#include "app/features/connect/matchmaking_waiting_controller.h"

#include <QPointer>
#include <QWidget>

class FilledButton;
class QLabel;
class RequeueNotice;

// The full-screen route from the start of a search until a video room opens or the user leaves.
// Its views are plain until the waiting screen's own views land; the controller holds the logic.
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

    static constexpr qint64 kRequeueNoticeMs = 3000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void close();
    void openDesktopRoom(const MatchedRoom& room);
    void openMockRoom();
    void showRequeueMessage();
    void dismissRequeueNotice();
    void onPrimary();
    void onSecondary();

    MatchmakingWaitingController* m_controller = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    FilledButton* m_primary = nullptr;
    FilledButton* m_secondary = nullptr;
    QPointer<RequeueNotice> m_requeueNotice;
    bool m_started = false;
};
