#pragma once

#include "app/features/call/coach/coach_tip.h"
#include "app/features/call/in_call/in_call_notice.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChatFeature;
class DesktopVideoRoomController;
class IcebreakerFeature;
class PhotoFeature;
class QWidget;
class ReportBlockFeature;

// What runs beside the desktop room's call: the four in-call features fed from the room, the
// partner's data messages dispatched to them, the moderation of the local camera's frames by the
// backend's safety service, and the coach switch. The room owns it and renders it on changed().
class DesktopRoomFeatures : public QObject {
    Q_OBJECT
public:
    // A moderation warning stays this long.
    static constexpr qint64 kStrikeMessageMs = 5000;

    struct Hooks {
        // The room's widget: the features' sheets open over it.
        std::function<QWidget*()> getHost {};
        // The call view a photo would show (the desktop takes none).
        std::function<QWidget*()> getCaptureBoundary {};
        std::function<void(const InCallNotice&)> showNotice {};
        std::function<void()> hideNotice {};
        // A received icebreaker message turned the deck: the room turns its pages after the frame.
        std::function<void(int)> onIcebreakerIndex {};
    };

    DesktopRoomFeatures(DesktopVideoRoomController& room, Hooks hooks, QObject* parent = nullptr);
    ~DesktopRoomFeatures() override;

    ChatFeature& chat() const { return *m_chat; }
    IcebreakerFeature& icebreakers() const { return *m_icebreakers; }
    ReportBlockFeature& reportBlock() const { return *m_reportBlock; }
    PhotoFeature& photo() const { return *m_photo; }

    // ---- moderation
    qint64 strikeCount() const { return m_strikeCount; }
    qint64 maxStrikes() const { return m_maxStrikes; }
    const std::optional<QString>& strikeMessage() const { return m_strikeMessage; }
    bool isAnalyzingFrame() const { return m_isAnalyzingFrame; }

    // ---- coach
    bool isAICoachActive() const { return m_isAICoachActive; }
    const std::optional<CoachTip>& currentCoachTip() const { return m_currentCoachTip; }
    int tipsRemaining() const { return m_tipsRemaining; }
    bool isCoachListening() const { return m_isCoachListening; }
    bool showCoachUpgradePrompt() const { return m_showCoachUpgradePrompt; }
    // Today's tips from the backend; then the count the card shows.
    QCoro::Task<> initializeCoach();
    void toggleAICoach();

    // A partner's data message: its envelope text and the sender's id.
    void onDataMessage(const QString& senderId, const QString& text);
    // A still picture of the local camera, base64.
    void onFrameCaptured(const QString& frame);

    // The room goes: the coach stops, the chat and the photo stop, the deck goes home.
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<> analyzeFrame(QString frame);
    void startAICoach();
    void stopAICoach();
    void rebuild();

    DesktopVideoRoomController& m_room;
    Hooks m_hooks;
    ChatFeature* m_chat;
    IcebreakerFeature* m_icebreakers;
    ReportBlockFeature* m_reportBlock;
    PhotoFeature* m_photo;

    qint64 m_strikeCount = 0;
    qint64 m_maxStrikes = 3;
    std::optional<QString> m_strikeMessage;
    quint64 m_strikeSerial = 0;
    bool m_isAnalyzingFrame = false;

    bool m_isAICoachActive = false;
    std::optional<CoachTip> m_currentCoachTip;
    int m_tipsRemaining = 4;
    bool m_isCoachListening = false;
    bool m_showCoachUpgradePrompt = false;
    bool m_disposed = false;
};
