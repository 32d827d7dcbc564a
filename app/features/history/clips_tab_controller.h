#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/models/clip_item.h"
#include "app/models/video_room.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;

// The clips of one past call: loads them, follows their rendering by polling, and records the
// partner's consent to sharing one. The clips tab renders its state.
class ClipsTabController : public QObject {
    Q_OBJECT
public:
    enum class State { loading, generating, rendering, ready, none, error };
    enum class Tone { success, warning, failure };

    // Polling ends after this many firings, or this long after it began.
    static constexpr int kMaxPolls = 30;
    static constexpr qint64 kPollBudgetSeconds = 300;
    // A call shorter than this has no clips to wait for.
    static constexpr qint64 kMinCallSeconds = 60;

    ClipsTabController(VideoRoom room, QString partnerUserId, QObject* parent = nullptr);

    const VideoRoom room;
    const QString partnerUserId;

    // Reads the user's id and loads the clips; neither waits for the other.
    void start();
    QCoro::Task<> loadClips();
    // The error state's button: a fresh poll budget, then a load.
    void retry();
    // Paused or inactive: no poll is pending; resumed: a reload while clips are being made.
    void didChangeAppLifecycleState(AppLifecycleState state);
    QCoro::Task<> handleConsent(ClipItem clip, bool approved);

    // Shows a state and clips as a load would leave them, without polling (the gallery's).
    void present(State state, QList<ClipItem> clips, std::optional<QString> currentUserId);

    State state() const { return m_state; }
    const QList<ClipItem>& clips() const { return m_clips; }
    QString errorMessage() const;
    const std::optional<QString>& currentUserId() const { return m_currentUserId; }
    int pollCount() const { return m_pollCount; }
    bool isPollPending() const;
    // The seconds before the poll after n firings: 10, 15, 20, 25, then 30.
    static qint64 pollDelaySeconds(int n);
    // "loading", "generating", ... as analytics report it.
    static QString stateName(State state);

    // Approve and Decline show for a clip waiting for consent, to its partner only.
    bool showsConsent(const ClipItem& clip) const;
    // Share needs a rendered clip that both people approved.
    static bool showsShare(const ClipItem& clip);
    // A rendered clip with a video address opens the player.
    static bool isPlayable(const ClipItem& clip);
    static bool isStillRendering(const ClipItem& clip);

signals:
    void changed();
    void snackBar(const QString& text, ClipsTabController::Tone tone);

private:
    QCoro::Task<> loadCurrentUserId();
    void resolveState();
    void startPolling();
    void schedulePoll();
    void onPollTimer();
    void stopPolling();
    void cancelPolling();
    void setState(State state);

    State m_state = State::loading;
    QList<ClipItem> m_clips;
    std::optional<QString> m_errorMessage;
    ClockTimer* m_pollTimer;
    int m_pollCount = 0;
    std::optional<qint64> m_pollStartMs;
    std::optional<QString> m_currentUserId;
};
