#pragma once

#include "app/features/call/coach/coach_tip.h"
#include "app/models/subscription_tier.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ClockTimer;
class WhisperTranscriptionService;
struct TranscriptionSegment;

// The in-call AI coach, shared by every room: while it listens, the user's speech is transcribed
// live and, about every thirty seconds, the transcript so far goes to the backend for a short tip.
// Free users get four tips a day, pro users unlimited. It reports to the room that switched it
// on last through four callbacks. The transcript is the user's own speech: it is kept in memory
// only, sent only while the coach listens, and never logged (only its length).
class TalvioCoachService : public QObject {
    Q_OBJECT
public:
    static constexpr int kFreeDailyTips = 4;
    static constexpr qint64 kTipIntervalMs = 15'000;
    static constexpr qint64 kMinTipGapMs = 30'000;
    static constexpr int kMinTranscriptLength = 100;
    static constexpr auto kNoTipsLeftToStart = "You've used all 4 free tips today. Upgrade to Pro for unlimited tips!";
    static constexpr auto kTipLimitReached = "You've used all 4 free tips today. Upgrade to Pro for unlimited!";

    // The app's one instance over the app's live transcription, never freed.
    static TalvioCoachService& instance();
    // A separate instance over another transcription service (tests); the app uses instance().
    explicit TalvioCoachService(WhisperTranscriptionService& transcriptionService, QObject* parent = nullptr);
    ~TalvioCoachService() override;

    // The callbacks of one room. Each is called only while room lives, so a closed room is never
    // reached; the next room to set its callbacks replaces them.
    struct Callbacks {
        std::function<void(const CoachTip&)> onTipReceived {};
        std::function<void(int)> onTipsRemainingChanged {};
        std::function<void(const QString&)> onError {};
        std::function<void(bool)> onListeningStateChanged {};
    };
    void setCallbacks(QObject* room, Callbacks callbacks);

    // Loads today's usage from the backend; without a session or on an error the counts stay.
    QCoro::Task<> initialize();
    // Pro for the pro tier, free for any other; reports the tips remaining.
    void updateSubscriptionTier(SubscriptionTier tier);
    // Starts capture and the tip timer for the room; true when listening (also when it already
    // was), false when refused or when capture could not start (reported through onError).
    QCoro::Task<bool> startListening(QString roomId);
    // Stops with a report of how long the coach listened; the final text joins the transcript.
    QCoro::Task<> stopListening();
    // Stops at once (a call that ends): no report, the transcript dropped, the callbacks kept.
    QCoro::Task<> forceStop();

    // -1 for pro users, else the free tips left today (0 to 4).
    int tipsRemaining() const;
    bool canRequestTip() const;
    bool isListening() const { return m_isListening; }
    bool isPro() const { return m_isPro; }
    qint64 tipsUsedToday() const { return m_tipsUsedToday; }
    qsizetype transcriptLength() const { return m_transcript.size(); }

    std::function<void(const CoachTip&)> onTipReceived;
    std::function<void(int)> onTipsRemainingChanged;
    std::function<void(const QString&)> onError;
    std::function<void(bool)> onListeningStateChanged;

private:
    void handleTranscriptionSegment(const TranscriptionSegment& segment);
    void handleFinalTranscription(const QString& text);
    void startTipTimer();
    void stopTipTimer();
    void checkAndRequestTip();
    QCoro::Task<> requestTipFromBackend();
    void reportTipsRemaining(int remaining);
    void reportError(const QString& message);
    void reportListening(bool listening);

    WhisperTranscriptionService& m_transcriptionService;
    bool m_isListening = false;
    QString m_transcript;
    std::optional<qint64> m_listeningStartedAtMs; // monotonic
    std::optional<QString> m_roomId;
    ClockTimer* m_tipTimer = nullptr;
    qint64 m_tipsUsedToday = 0;
    bool m_isPro = false;
    std::optional<qint64> m_lastTipRequestAtMs; // monotonic
    // Counts the stops, so a start that waited on capture while the coach was stopped gives up.
    quint64 m_stops = 0;
};
