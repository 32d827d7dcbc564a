/*
 * Takes a voice note or a picture from capture to a stored message. A note goes from the shared
 * DmAudioService through upload and transcription to DMService; a picture comes from the picker or
 * the camera into sendImage, which uploads its bytes and sends a message naming their public
 * address. The message the backend returns is added to the controller's live model and sent() is
 * emitted. These flows are coroutines that can outlast this object, so a QPointer is checked after
 * a wait before members are touched again.
 */
#include "app/features/social/dm_media_composer.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/social/dm_attachment_sheet.h"
#include "app/features/social/dm_conversation_controller.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/media/dm_audio_service.h"
#include "app/features/social/media/dm_media_rules.h"
#include "app/features/social/media/dm_media_upload.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/dm_service.h"
#include "app/utils/user_cache.h"
#include "app/utils/wire_json.h"
#include "app/widgets/macos_camera_capture_dialog.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QWidget>

namespace {

const char* const kComposerTag = "[DmMediaComposer]";
const auto kVoiceFailed = QStringLiteral("Failed to send voice message");
const auto kImageFailed = QStringLiteral("Failed to send image");

// A picture's size as its bytes tell it; 0 x 0 when they do not decode.
QSize composerImageSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // Not every format gives its size up front; the whole picture is decoded only when the reader
    // cannot tell.
    if (!size.isValid()) {
        const QImage image = reader.read();
        size = image.isNull() ? QSize(0, 0) : image.size();
    }
    return size.isValid() ? size : QSize(0, 0);
}

} // namespace

DmMediaComposer::DmMediaComposer(DmConversationController* controller, QWidget* screen)
    : QObject(screen)
    , m_controller(controller)
    , m_screen(screen)
{
}

DmMediaComposer::~DmMediaComposer()
{
    // The audio service is shared and not owned here, so this composer's hold on it has to be
    // given up by hand.
    DmAudioService::instance().release(this);
}

int DmMediaComposer::elapsedSeconds() const
{
    // The service's count is read only while this composer records; otherwise the answer is 0.
    return m_recording ? DmAudioService::instance().elapsedSeconds() : 0;
}

// False as well once the controller is destroyed, since the QPointer then reads null. The note
// path asks again after its upload, because the answer can change during the wait.
bool DmMediaComposer::canSend() const
{
    return m_controller && m_controller->useLiveData();
}

void DmMediaComposer::setRecording(bool recording)
{
    m_recording = recording;
    // No further level arrives to lower the meter after a stop, so it is reset here.
    if (!recording)
        m_level = 0;
    emit changed();
}

QCoro::Task<> DmMediaComposer::startAudioRecording()
{
    if (m_recording)
        co_return;
    QPointer<DmMediaComposer> self(this);
    DmAudioService& audio = DmAudioService::instance();
    // Set before the recording starts, so that its first ticks and levels find a receiver. The
    // lambdas hold the QPointer and not a bare this, so a late call finds null instead of a
    // deleted composer.
    audio.setCallbacks(
        this,
        [self] {
            if (self)
                emit self->changed();
        },
        [self](double level) {
            if (!self)
                return;
            self->m_level = level;
            emit self->changed();
        });
    const bool started = co_await audio.startRecording();
    if (!self)
        co_return;
    if (started)
        setRecording(true);
}

QCoro::Task<> DmMediaComposer::cancelAudioRecording()
{
    QPointer<DmMediaComposer> self(this);
    co_await DmAudioService::instance().cancelRecording();
    if (self)
        setRecording(false);
}

// Stops the recording first, then sends what came back; without a result it ends quietly. In the
// live case shown becomes true only once the model holds the note, so a missing token, a refused
// send and an exception all end in the same snack bar.
QCoro::Task<> DmMediaComposer::stopAndSendAudioRecording()
{
    if (m_sendingAudio)
        co_return;
    // Set before the first wait, so a second tap during the stop returns at the check above.
    m_sendingAudio = true;
    QPointer<DmMediaComposer> self(this);
    DmAudioService& audio = DmAudioService::instance();
    const std::optional<RecordingResult> result = co_await audio.stopRecording();
    if (!self)
        co_return;
    setRecording(false);
    if (result && !canSend()) {
        // A conversation that is not live sends nothing, so the note has nowhere to go; the user
        // is told rather than left to wait for it.
        QFile::remove(result->path);
        emit snackBar(kVoiceFailed, kSnackBarMs);
    } else if (result) {
        // Copied before the waits: the note keeps its conversation even if the controller goes
        // away meanwhile.
        const QString channelId = m_controller->channelId();
        bool shown = false;
        try {
            const std::optional<QString> content = co_await audio.uploadAndTranscribe(channelId, *result);
            if (content && self && canSend()) {
                const std::optional<QString> token = co_await UserSession::instance().token();
                if (token && self && m_controller) {
                    const auto stored = co_await DMService::instance().sendMessage(channelId, *content, *token);
                    if (self && m_controller && stored.success() && stored.data()) {
                        m_controller->liveModel()->addLive(*stored.data());
                        emit sent();
                        shown = true;
                        MixpanelAnalyticsService::instance().track(QStringLiteral("dm_audio_message_sent"),
                            QVariantMap { { QStringLiteral("duration_seconds"), result->durationSeconds } });
                    }
                }
            }
        } catch (const std::exception& error) {
            qDebug() << kComposerTag << "Sending the note failed:" << error.what();
        }
        if (self && !shown)
            emit snackBar(kVoiceFailed, kSnackBarMs);
    }
    if (!self)
        co_return;
    m_sendingAudio = false;
    m_level = 0;
    emit changed();
}

QCoro::Task<> DmMediaComposer::showAttachmentOptions()
{
    if (m_uploadingImage || !m_screen)
        co_return;
    QPointer<DmMediaComposer> self(this);
    const std::optional<DmAttachmentSheet::Choice> choice = co_await DmAttachmentSheet::show(m_screen);
    if (!self || !choice)
        co_return;
    // Any choice other than the gallery opens the camera, so a new choice needs its own branch
    // here.
    if (*choice == DmAttachmentSheet::Choice::gallery)
        co_await pickImage();
    else
        co_await takePhoto();
}

QCoro::Task<> DmMediaComposer::pickImage()
{
    QPointer<DmMediaComposer> self(this);
    std::optional<QString> path;
    try {
        // Access to files is asked by the system when the panel opens. What comes back is a JPEG
        // within 1200 x 1200; a file that is no picture fails here.
        const ImagePickOptions options {
            .maxWidth = kPickedMaxSide, .maxHeight = kPickedMaxSide, .imageQuality = kPickedQuality
        };
        path = co_await PluginRegistry::instance()
                   .require<ImagePickerPlugin>(QStringLiteral("pickImage"))
                   .pickImage(options);
    } catch (const std::exception& error) {
        qDebug() << kComposerTag << "Picking failed:" << error.what();
        if (self)
            emit snackBar(QStringLiteral("Failed to pick image"), kSnackBarMs);
        co_return;
    }
    // No path and no exception counts as nothing chosen: nothing is sent and nothing is said.
    if (self && path)
        co_await sendImage(*path);
}

QCoro::Task<> DmMediaComposer::takePhoto()
{
    if (!m_screen)
        co_return;
    QPointer<DmMediaComposer> self(this);
    const std::optional<QString> path = co_await MacOSCameraCaptureDialog::show(m_screen);
    if (self && path)
        co_await sendImage(*path);
}

// Asks for an upload address, reads the file, puts the bytes and only then sends the message,
// because the message names publicUrl and the picture must be there before anyone opens it.
QCoro::Task<> DmMediaComposer::sendImage(QString path)
{
    if (m_uploadingImage || !canSend()) {
        // This early return skips the removal at the end, so the temporary copy has to be dropped
        // here too.
        UserCache::removeIfCached(path);
        co_return;
    }
    m_uploadingImage = true;
    emit changed();
    QPointer<DmMediaComposer> self(this);
    // Both values are read while canSend() has just shown the controller to exist; after a wait it
    // may be null.
    const QString channelId = m_controller->channelId();
    const QString contactName = m_controller->args().contactName;
    bool failed = false;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (self && token && !token->isEmpty()) {
            const QString contentType = DmMediaRules::imageContentType(path);
            DMService& dm = DMService::instance();
            const auto answer = co_await dm.getImageUploadUrl(channelId, contentType, *token);
            const std::optional<DmMediaUpload::Target> target = DmMediaUpload::target(answer);
            QFile file(path);
            if (!target) {
                qDebug() << kComposerTag << "No usable upload address:" << answer.error().value_or(QString());
                failed = true;
            } else if (!file.open(QIODevice::ReadOnly)) {
                failed = true;
            } else {
                const QByteArray bytes = file.readAll();
                const QString publicUrl = target->publicUrl;
                const int status = co_await DmMediaUpload::put(target->uploadUrl, contentType, bytes);
                // Only 200 counts as success; a 201 or 204 is treated as a failure and no message
                // is sent.
                if (status != 200) {
                    qDebug() << kComposerTag << "Upload failed with status" << status;
                    failed = true;
                } else {
                    // Bytes that do not decode give 0 x 0 here and are still sent as a picture.
                    const QSize size = composerImageSize(bytes);
                    const Json payload = { { "image_url", publicUrl }, { "width", size.width() },
                        { "height", size.height() }, { "size_bytes", bytes.size() } };
                    const QString content = QString::fromLatin1(DMMessage::kImagePrefix) + WireJson::dump(payload);
                    const auto stored = co_await dm.sendMessage(channelId, content, *token);
                    MixpanelAnalyticsService::instance().track(QStringLiteral("dm_image_sent"),
                        QVariantMap { { QStringLiteral("contact_name"), contactName },
                            { QStringLiteral("size_bytes"), qint64(bytes.size()) },
                            { QStringLiteral("width"), size.width() }, { QStringLiteral("height"), size.height() } });
                    // If the conversation closed meanwhile, the send has still run to its end;
                    // only the local list is left alone, and the failed flag is then never shown.
                    if (self && m_controller && stored.success() && stored.data()) {
                        m_controller->liveModel()->addLive(*stored.data());
                        emit sent();
                    } else {
                        failed = true;
                    }
                }
            }
        }
    } catch (const std::exception& error) {
        qDebug() << kComposerTag << "Sending the picture failed:" << error.what();
        failed = true;
    }
    // A photo the camera took, or the picker's copy, made for this message has served its purpose.
    UserCache::removeIfCached(path);
    if (!self)
        co_return;
    if (failed)
        emit snackBar(kImageFailed, kSnackBarMs);
    m_uploadingImage = false;
    emit changed();
}
