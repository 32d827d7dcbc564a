#pragma once

#include "app/features/call/in_call/in_call_notice.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class InCallMessenger;
class QWidget;

// A photo of a one-to-one call taken with both people's consent: either side asks, the other
// approves, then either side starts a countdown that runs on both screens; at zero each side
// captures its own view of the call, stamps it and uploads it. The room owns it and hands in what
// it knows through getters; a room without capture (the desktop web view) still runs the consent.
class PhotoFeature : public QObject {
    Q_OBJECT
public:
    static constexpr int kCountdownFrom = 3;
    static constexpr qint64 kTickMs = 1000;
    static constexpr qint64 kFlashMs = 150;
    static constexpr qint64 kResultShownMs = 2000;
    static constexpr qint64 kNoticeMs = 2000;
    // Each of the three upload requests gives up after this long.
    static constexpr qint64 kUploadTimeoutMs = 60'000;
    static constexpr qreal kCapturePixelRatio = 2.0;

    struct Hooks {
        // None while the call has no transport: local changes still happen.
        std::function<std::shared_ptr<InCallMessenger>()> getMessenger {};
        std::function<std::optional<QString>()> getRoomId {};
        std::function<std::optional<QString>()> getPartnerUserId {};
        // The widget that wraps the room's call view; what the photo shows. Null when there is none.
        std::function<QWidget*()> getCaptureBoundary {};
        std::function<bool()> isMounted {};
        std::function<void()> onStateChanged {};
        std::function<void(const InCallNotice&)> showNotice {};
    };

    PhotoFeature(Hooks hooks, bool isCaptureSupported, QObject* parent = nullptr);
    ~PhotoFeature() override;

    bool photosApproved() const { return m_photosApproved; }
    bool isRequestPending() const { return m_isRequestPending; }
    bool hasIncomingRequest() const { return m_hasIncomingRequest; }
    bool isCountingDown() const { return m_isCountingDown; }
    int countdownValue() const { return m_countdownValue; }
    bool isCapturing() const { return m_isCapturing; }
    // The result pill is showing: "Photo saved!", or "Photo not saved" when the upload failed.
    bool showPhotoSaved() const { return m_showPhotoSaved; }
    QString photoResultText() const;
    bool lastPhotoSaved() const { return m_lastPhotoSaved; }
    bool isCaptureSupported() const { return m_isCaptureSupported; }

    void onPhotoButtonTap();
    void approvePhotoRequest();
    void denyPhotoRequest();
    void handlePhotoRequest(const QString& senderId);
    // A received "photoResponse" message's data; a missing "approved" declines, and an approval
    // counts only while the own request is pending. Raises
    // JsonFormatError on a value of the wrong kind, leaving the state unchanged.
    void handlePhotoResponse(const Json& data);
    // The partner's countdown: counted down and captured here too, once photos are approved.
    void handlePhotoCountdownReceived();
    void startPhotoCountdown();
    // The room is going: the countdown stops and nothing that is still running touches it.
    void dispose();

    // The boundary rendered at kCapturePixelRatio and encoded as PNG; none without a boundary.
    static std::optional<QByteArray> capturePng(QWidget* boundary);
    // The PNG stamped in its bottom-right corner with domain and the local time; none when it
    // cannot be read.
    static std::optional<QByteArray> addWatermark(const QByteArray& png, const QString& domain, const QDateTime& local);
    // "3/5/2025 9:07": month, day and hour without leading zeros.
    static QString watermarkTime(const QDateTime& local);

    // Asks for an upload address, puts the PNG there and saves it to the room's photos; true only
    // when every step succeeded.
    QCoro::Task<bool> uploadAndSavePhoto(QByteArray png);

private:
    void changed();
    void notice(const QString& text, InCallNotice::Tone tone = InCallNotice::Tone::plain);
    void tick();
    void cancelTimer();
    QCoro::Task<> triggerPhotoCapture();
    void sendRequest();
    void sendResponse(bool approved);
    void sendCountdown();

    Hooks m_hooks;
    bool m_isCaptureSupported;
    bool m_photosApproved = false;
    bool m_isRequestPending = false;
    bool m_hasIncomingRequest = false;
    bool m_isCountingDown = false;
    int m_countdownValue = kCountdownFrom;
    bool m_isCapturing = false;
    bool m_showPhotoSaved = false;
    bool m_lastPhotoSaved = false;
    bool m_disposed = false;
    Clock::TimerId m_countdownTimer = 0;
};
