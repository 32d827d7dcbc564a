/*
 * Runs the consent, countdown, capture and upload of a call photo as a small state machine. Button
 * taps and the partner's messages change the flags, and changed() tells the owner to redraw. An
 * approved countdown ticks down on the Clock, then triggerPhotoCapture renders the boundary
 * widget, stamps the PNG and awaits uploadAndSavePhoto. Since the room can close at any wait, the
 * capture looks again after each one before it touches the object, and dispose() makes those
 * checks fail.
 */
#include "app/features/call/in_call/photo_feature.h"

#include "app/api/api_config.h"
#include "app/api/direct_request.h"
#include "app/api/http_client.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/services/call/in_call_messenger.h"
#include "app/utils/log_redaction.h"
#include "app/utils/media_url.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QBuffer>
#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

// The sends are not awaited; the frame keeps the messenger alive until the send is over.
QCoro::Task<> photoSendRequest(std::shared_ptr<InCallMessenger> messenger)
{
    co_await messenger->sendPhotoRequest();
}

QCoro::Task<> photoSendResponse(std::shared_ptr<InCallMessenger> messenger, bool approved)
{
    co_await messenger->sendPhotoResponse(approved);
}

QCoro::Task<> photoSendCountdown(std::shared_ptr<InCallMessenger> messenger)
{
    co_await messenger->sendPhotoCountdown();
}

void photoLog(const QString& line)
{
    qDebug().noquote() << line;
}

// None when Qt cannot encode the image.
std::optional<QByteArray> photoEncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

} // namespace

// getMessenger and isMounted are called without a test for an empty function, so the owner must
// set both. The other hooks may be left empty.
PhotoFeature::PhotoFeature(Hooks hooks, bool isCaptureSupported, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_isCaptureSupported(isCaptureSupported)
{
}

PhotoFeature::~PhotoFeature()
{
    cancelTimer();
}

QString PhotoFeature::photoResultText() const
{
    return m_lastPhotoSaved ? QStringLiteral("Photo saved!") : QStringLiteral("Photo not saved");
}

void PhotoFeature::changed()
{
    if (m_hooks.onStateChanged)
        m_hooks.onStateChanged();
}

void PhotoFeature::notice(const QString& text, InCallNotice::Tone tone)
{
    if (m_hooks.showNotice)
        m_hooks.showNotice({ .text = text, .tone = tone, .durationMs = kNoticeMs });
}

void PhotoFeature::sendRequest()
{
    if (std::shared_ptr<InCallMessenger> messenger = m_hooks.getMessenger())
        photoSendRequest(std::move(messenger));
}

void PhotoFeature::sendResponse(bool approved)
{
    if (std::shared_ptr<InCallMessenger> messenger = m_hooks.getMessenger())
        photoSendResponse(std::move(messenger), approved);
}

void PhotoFeature::sendCountdown()
{
    if (std::shared_ptr<InCallMessenger> messenger = m_hooks.getMessenger())
        photoSendCountdown(std::move(messenger));
}

// One button, two meanings. Before approval, a tap sends a request, and further taps do nothing
// while it is pending. After approval, a tap starts the countdown, unless one is running or this
// room cannot capture.
void PhotoFeature::onPhotoButtonTap()
{
    if (!m_photosApproved) {
        if (m_isRequestPending)
            return;
        m_isRequestPending = true;
        changed();
        sendRequest();
        notice(QStringLiteral("Photo request sent to your match"));
        return;
    }
    if (m_isCountingDown)
        return;
    if (!m_isCaptureSupported) {
        notice(QStringLiteral("Photo capture is not available on desktop yet"));
        return;
    }
    // Sent before the local countdown starts, so that the two screens count as closely together as
    // the connection allows.
    sendCountdown();
    startPhotoCountdown();
}

// Approving the partner's request also approves photos on this side, so from here either side can
// start a countdown. An own request that is still pending stays pending.
void PhotoFeature::approvePhotoRequest()
{
    m_hasIncomingRequest = false;
    m_photosApproved = true;
    changed();
    sendResponse(true);
    HapticFeedback::heavyImpact();
}

void PhotoFeature::denyPhotoRequest()
{
    m_hasIncomingRequest = false;
    changed();
    sendResponse(false);
}

void PhotoFeature::handlePhotoRequest(const QString& senderId)
{
    if (m_disposed || !m_hooks.isMounted() || m_photosApproved)
        return;
    photoLog(QStringLiteral("📸 Photo request from ") + LogRedaction::identifier(senderId));
    m_hasIncomingRequest = true;
    changed();
    HapticFeedback::mediumImpact();
}

// The type check comes before everything else, so a malformed message raises without changing a
// flag. A missing or null value passes the check and then counts as a decline.
void PhotoFeature::handlePhotoResponse(const Json& data)
{
    const Json value = WireJson::valueOr(data, "approved", Json());
    if (!value.is_null() && !value.is_boolean())
        throw JsonFormatError(QStringLiteral("\"approved\" is %1, not a boolean").arg(WireJson::kindName(value)));
    if (m_disposed || !m_hooks.isMounted())
        return;
    const bool approved = value.is_boolean() && value.get<bool>();
    // Only an answer to this side's own request approves photos: an unasked one would let the
    // partner's countdown photograph this side without consent.
    if (approved && !m_isRequestPending) {
        photoLog(QStringLiteral("📸 Approval received, but no photo request was pending: ignored"));
        return;
    }
    // Either answer ends the wait, so after a decline the next tap can ask again. A decline does
    // not take back an approval that this side has already given.
    m_isRequestPending = false;
    if (approved) {
        m_photosApproved = true;
        HapticFeedback::heavyImpact();
        notice(QStringLiteral("Photos approved! Tap the camera to take a photo."), InCallNotice::Tone::success);
    } else {
        notice(QStringLiteral("Photo request declined"));
    }
    changed();
}

void PhotoFeature::handlePhotoCountdownReceived()
{
    if (m_disposed || !m_hooks.isMounted())
        return;
    if (!m_isCaptureSupported) {
        photoLog(QStringLiteral("📸 Countdown received, but this room cannot capture"));
        return;
    }
    // The partner cannot take a photo of this side unless both agreed to photos.
    if (!m_photosApproved) {
        photoLog(QStringLiteral("📸 Countdown received, but photos were not approved: ignored"));
        return;
    }
    startPhotoCountdown();
}

// Counts 3 at once, 2 after one second and 1 after two; at three seconds the value reaches 0 and
// the capture begins. m_isCountingDown stays set until the picture has been taken, so a second
// start during the flash is refused too.
void PhotoFeature::startPhotoCountdown()
{
    // One countdown at a time, whichever side started it.
    if (m_isCountingDown || m_disposed)
        return;
    m_isCountingDown = true;
    m_countdownValue = kCountdownFrom;
    changed();
    cancelTimer();
    m_countdownTimer = Clock::instance().schedule(kTickMs, this, [this] { tick(); });
}

void PhotoFeature::tick()
{
    // This timer has fired, so its id is spent; clearing it keeps cancelTimer from cancelling an
    // id that no longer belongs to this countdown.
    m_countdownTimer = 0;
    if (!m_hooks.isMounted())
        return;
    --m_countdownValue;
    changed();
    if (m_countdownValue < 1) {
        // Not awaited: the coroutine carries on by itself after tick returns.
        triggerPhotoCapture();
        return;
    }
    m_countdownTimer = Clock::instance().schedule(kTickMs, this, [this] { tick(); });
}

void PhotoFeature::cancelTimer()
{
    if (m_countdownTimer != 0)
        Clock::instance().cancel(m_countdownTimer);
    m_countdownTimer = 0;
}

void PhotoFeature::dispose()
{
    m_disposed = true;
    cancelTimer();
}

// Flash, capture, stamp, upload, then the result for two seconds. The feature may be deleted
// during any wait, so the QPointer lives in the coroutine frame and members are read only after
// stillHere() has passed.
QCoro::Task<> PhotoFeature::triggerPhotoCapture()
{
    QPointer<PhotoFeature> self(this);
    // The order matters: self is tested first, so m_disposed is never read from a deleted object.
    auto stillHere = [&self] { return self && !self->m_disposed && self->m_hooks.isMounted(); };
    m_isCapturing = true;
    changed();
    HapticFeedback::heavyImpact();
    // Gives the screen time to show the capturing state before the view is rendered.
    co_await Clock::delay(kFlashMs);
    if (!stillHere())
        co_return;
    const std::optional<QByteArray> photo
        = capturePng(m_hooks.getCaptureBoundary ? m_hooks.getCaptureBoundary() : nullptr);
    // Both flags are cleared before the upload, so a slow network neither holds up the flash nor
    // blocks the next countdown.
    m_isCapturing = false;
    m_isCountingDown = false;
    changed();
    if (!photo) {
        photoLog(QStringLiteral("📸 PhotoFeature: RepaintBoundary not found"));
        co_return;
    }
    // A photo that cannot be stamped is still uploaded, without the watermark.
    const QByteArray stamped
        = addWatermark(*photo, EnvConfig::webDomain(), Clock::instance().now().toLocalTime()).value_or(*photo);
    const bool saved = co_await uploadAndSavePhoto(stamped);
    if (!stillHere())
        co_return;
    m_lastPhotoSaved = saved;
    m_showPhotoSaved = true;
    changed();
    co_await Clock::delay(kResultShownMs);
    if (!stillHere())
        co_return;
    m_showPhotoSaved = false;
    changed();
}

// A 400 by 300 widget gives an 800 by 600 image. With the pixel ratio set on the image, render()
// keeps working in widget coordinates and fills all of it; otherwise the view would cover only the
// top-left quarter.
std::optional<QByteArray> PhotoFeature::capturePng(QWidget* boundary)
{
    if (!boundary || boundary->size().isEmpty())
        return std::nullopt;
    QImage image(boundary->size() * kCapturePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kCapturePixelRatio);
    // A new QImage holds uninitialised pixels, which would show wherever the widget paints
    // nothing.
    image.fill(Qt::transparent);
    boundary->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    image.setDevicePixelRatio(1.0);
    return photoEncodePng(image);
}

QString PhotoFeature::watermarkTime(const QDateTime& local)
{
    const QDate date = local.date();
    const QTime time = local.time();
    // Hours run from 0 to 23, and only the minute is padded: nine in the evening and seven minutes
    // gives 21:07.
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(date.month())
        .arg(date.day())
        .arg(date.year())
        .arg(time.hour())
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QByteArray> PhotoFeature::addWatermark(
    const QByteArray& png, const QString& domain, const QDateTime& local)
{
    QImage image;
    if (!image.loadFromData(png, "PNG") || image.isNull()) {
        photoLog(QStringLiteral("📸 Watermark: the photo could not be read"));
        return std::nullopt;
    }
    // QPainter cannot paint on every format a PNG may load as, indexed colour for one.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal width = image.width();
    const qreal height = image.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QFont domainFont;
    // Text scales with the photo: at 800 px wide the domain is 24 px and the time 16 px. The
    // minimum of 1 matters for tiny images, where rounding gives 0, a size setPixelSize does not
    // accept.
    domainFont.setPixelSize(qMax(1, qRound(0.03 * width)));
    domainFont.setWeight(QFont::DemiBold);
    const QFontMetricsF domainMetrics(domainFont);
    const qreal domainWidth = domainMetrics.horizontalAdvance(domain);
    const qreal domainHeight = domainMetrics.height();
    painter.setFont(domainFont);
    painter.setPen(argb(AppColors::white, 0.6));
    // The box is as wide as the measured text, so left-aligned text still ends 20 px from the
    // right edge. The margins are fixed pixels and do not scale.
    painter.drawText(QRectF(width - domainWidth - 20, height - domainHeight - 20, domainWidth, domainHeight),
        Qt::AlignLeft | Qt::AlignTop, domain);

    const QString when = watermarkTime(local);
    QFont timeFont;
    timeFont.setPixelSize(qMax(1, qRound(0.02 * width)));
    const QFontMetricsF timeMetrics(timeFont);
    const qreal timeWidth = timeMetrics.horizontalAdvance(when);
    const qreal timeHeight = timeMetrics.height();
    painter.setFont(timeFont);
    painter.setPen(argb(AppColors::white, 0.5));
    // The time sits above the domain: 28 is the 20 px margin plus an 8 px gap. With a height of
    // 600 and a domain line of 28, the domain starts at 552 and the time ends at 544.
    painter.drawText(QRectF(width - timeWidth - 20, height - domainHeight - timeHeight - 28, timeWidth, timeHeight),
        Qt::AlignLeft | Qt::AlignTop, when);
    // Painting must be finished before the image is encoded.
    painter.end();
    return photoEncodePng(image);
}

// Three requests in order: get an address, put the PNG there, save the record. No member is read
// after the first co_await, so the task can run on after the feature is gone; keep new reads of
// m_hooks above the try. The PNG is taken by value for the same reason.
QCoro::Task<bool> PhotoFeature::uploadAndSavePhoto(QByteArray png)
{
    // The room may go while this runs: everything the steps need is copied first.
    const std::optional<QString> roomIdGiven = m_hooks.getRoomId ? m_hooks.getRoomId() : std::nullopt;
    const std::optional<QString> partnerGiven = m_hooks.getPartnerUserId ? m_hooks.getPartnerUserId() : std::nullopt;
    const QString roomId = roomIdGiven && !roomIdGiven->isEmpty() ? *roomIdGiven : QStringLiteral("mock-room");
    const QString partnerUserId = partnerGiven.value_or(QString());
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!token || token->isEmpty()) {
            photoLog(QStringLiteral("📸 No session: the photo is not uploaded"));
            co_return false;
        }
        const QString base = ApiConfig::dynamicBaseUrl();
        HttpRequest ask = DirectRequest::request("POST",
            DirectRequest::url(base, QStringLiteral("/video/photo/upload-url")), DirectRequest::jsonHeaders(*token),
            Json { { "room_id", roomId }, { "format", "png" } }, kUploadTimeoutMs);
        const HttpResponse target = co_await SessionRefresh::send(std::move(ask));
        if (target.statusCode != 200) {
            photoLog(QStringLiteral("📸 Failed to get upload URL: %1").arg(target.statusCode));
            co_return false;
        }
        // A body that is not JSON leaves both strings empty and ends at the same check as missing
        // fields.
        const std::optional<Json> answer = WireJson::tryParse(target.body);
        const QString uploadUrl = answer ? WireJson::textOr(*answer, { "upload_url" }, {}) : QString();
        const QString photoId = answer ? WireJson::textOr(*answer, { "photo_id" }, {}) : QString();
        if (uploadUrl.isEmpty() || photoId.isEmpty()) {
            photoLog(QStringLiteral("📸 The upload answer lacks upload_url or photo_id"));
            co_return false;
        }
        // The photo goes only to a secure address (or the local fake backend in development).
        const std::optional<QUrl> destination = MediaUrl::usable(uploadUrl);
        if (!destination) {
            photoLog(QStringLiteral("📸 Refused an upload address that is not secure"));
            co_return false;
        }
        // The pre-signed address carries its signature: it is never logged.
        HttpRequest putRequest;
        putRequest.method = QByteArrayLiteral("PUT");
        putRequest.url = *destination;
        // This request carries no session token; the address itself grants the upload.
        putRequest.headers = { { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("image/png") } };
        putRequest.body = png;
        putRequest.timeoutMs = kUploadTimeoutMs;
        const HttpResponse put = co_await HttpClient::send(std::move(putRequest));
        if (put.statusCode != 200) {
            photoLog(QStringLiteral("📸 S3 upload failed: %1").arg(put.statusCode));
            co_return false;
        }
        // The token renewed meanwhile, if the backend refused the first; never the token of another
        // user signed in since.
        const QString held = UserSession::instance().heldToken().value_or(QString());
        // If the held token is B and belongs to the same user as the first token A, B is used. If
        // nothing is held, or B names someone else, A is used, so the photo is saved for the user
        // who took it.
        const QString saveToken = held.isEmpty() || SessionRefresh::namesAnotherUser(*token, held) ? *token : held;
        HttpRequest save = DirectRequest::request("POST", DirectRequest::url(base, QStringLiteral("/video/photo/save")),
            DirectRequest::jsonHeaders(saveToken),
            Json { { "photo_id", photoId }, { "room_id", roomId }, { "partner_user_id", partnerUserId } },
            kUploadTimeoutMs);
        const HttpResponse saved = co_await SessionRefresh::send(std::move(save));
        if (!saved.isSuccess()) {
            photoLog(QStringLiteral("📸 Saving the photo failed: %1").arg(saved.statusCode));
            co_return false;
        }
        // Counted only once the save has succeeded.
        MixpanelAnalyticsService::instance().track(QStringLiteral("consensual_photo_taken"),
            QVariantMap { { QStringLiteral("room_id"), roomId }, { QStringLiteral("photo_id"), photoId } });
        co_return true;
    } catch (const std::exception& error) {
        // Turning the exception into false lets triggerPhotoCapture go on and show "Photo not
        // saved"; nobody awaits that coroutine, so an exception leaving here would skip the
        // result.
        photoLog(QStringLiteral("📸 Error uploading photo: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}
