#include "app/services/voice_recording_service.h"

#include "app/config/speech_to_text_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/audio_recorder_plugin.h"
#include "app/platform/path_provider.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/secure_store.h"
#include "app/services/transcription_filter.h"
#include "app/utils/callback_slot.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/text_cut.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timeout.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

const char* const kVoiceRecordingServiceTag = "[VoiceRecordingService]";
constexpr double kQuietDbfs = -50.0;
// The product reports this platform name with these events.
const QString kPlatform = QStringLiteral("android");

// A failure of the service's own, shown as "Exception: " and its message.
class ServiceFailure : public std::runtime_error {
public:
    explicit ServiceFailure(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

struct ErrorDescription {
    QString text;
    QString type;
};

ErrorDescription describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServiceFailure& e) {
        return { QStringLiteral("Exception: ") + QString::fromStdString(e.what()), QStringLiteral("Exception") };
    } catch (const SpeechToTextTimeout& e) {
        return { QStringLiteral("Exception: ") + QString::fromStdString(e.what()), QStringLiteral("TimeoutException") };
    } catch (const JsonFormatError& e) {
        return { QStringLiteral("FormatException: ") + e.message(), QStringLiteral("FormatException") };
    } catch (const PlatformException& e) {
        return { QString::fromUtf8(e.what()), QStringLiteral("PlatformException") };
    } catch (...) {
        return { exceptionText(error), QStringLiteral("ClientException") };
    }
}

// Deletes a used clip when it goes out of scope, whatever became of it.
class ClipFile {
public:
    explicit ClipFile(QString path)
        : m_path(std::move(path))
    {
    }
    ~ClipFile()
    {
        if (QFile::exists(m_path) && !QFile::remove(m_path))
            qDebug() << kVoiceRecordingServiceTag << "Could not delete a used clip";
    }
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;

private:
    QString m_path;
};

MixpanelAnalyticsService& analytics()
{
    return MixpanelAnalyticsService::instance();
}

} // namespace

VoiceRecordingService& VoiceRecordingService::instance()
{
    static auto* service = new VoiceRecordingService;
    return *service;
}

VoiceRecordingService::VoiceRecordingService()
    : m_durationTimer(new ClockTimer(this))
{
    m_durationTimer->setInterval(1000);
    connect(m_durationTimer, &ClockTimer::timeout, this, [this] {
        ++m_recordedSeconds;
        invokeSlot(onDurationUpdate, m_recordedSeconds);
    });
}

VoiceRecordingService::~VoiceRecordingService()
{
    QObject::disconnect(m_amplitudeSubscription);
}

QString VoiceRecordingService::formatDuration(int seconds)
{
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void VoiceRecordingService::updateCustomPrompt(const QString& prompt)
{
    m_customPrompt = TextCut::leftCharacters(prompt, kMaxCustomPromptLength);
}

void VoiceRecordingService::dispose()
{
    stopListening();
}

AudioRecorderPlugin& VoiceRecordingService::recorder(const char* method) const
{
    return PluginRegistry::instance().require<AudioRecorderPlugin>(QString::fromLatin1(method));
}

QCoro::Task<bool> VoiceRecordingService::loadApiKey()
{
    try {
        SecureStore& store = PluginRegistry::instance().require<SecureStore>(QStringLiteral("read"));
        const QString key = QString::fromLatin1(kApiKeyStoreKey);
        const std::optional<QString> stored = co_await store.read(key);
        if (stored && !stored->isEmpty()) {
            m_apiKey = *stored;
            co_return true;
        }
        const QString configured = SpeechToTextConfig::configuredApiKey();
        if (configured.isEmpty()) {
            qDebug() << kVoiceRecordingServiceTag << "No speech-to-text API key is configured";
            co_return false;
        }
        co_await store.write(key, configured);
        m_apiKey = configured;
        co_return true;
    } catch (...) {
        qDebug().noquote() << kVoiceRecordingServiceTag
                           << "Could not load the API key:" << exceptionText(std::current_exception());
        co_return false;
    }
}

QCoro::Task<> VoiceRecordingService::initialize()
{
    try {
        co_await loadApiKey();
        analytics().track(QStringLiteral("voice_init_attempted"), QVariantMap { { "platform", kPlatform } });
        AudioRecorderPlugin& audioRecorder = recorder("hasPermission");
        const bool granted = co_await audioRecorder.hasPermission();
        analytics().track(QStringLiteral("voice_permission_checked"),
            QVariantMap { { "method", "recorder" }, { "permission_granted", granted }, { "platform", kPlatform } });
        // Whatever the answer: the system asks the user when the microphone is first used.
    } catch (...) {
        qDebug().noquote() << kVoiceRecordingServiceTag
                           << "Initialisation failed:" << exceptionText(std::current_exception());
        throw;
    }
}

QCoro::Task<> VoiceRecordingService::startRecording()
{
    analytics().track(QStringLiteral("voice_recording_start_attempt"),
        QVariantMap { { "session_id", QString::number(Clock::instance().nowMs()) },
            { "timestamp", IsoDateTime::now().toString() } });
    if (m_isRecording || m_busy)
        co_return;
    m_busy = true;
    QPointer<VoiceRecordingService> self = this;
    std::exception_ptr failure;
    try {
        AudioRecorderPlugin& audioRecorder = recorder("start");
        const bool allowed = co_await audioRecorder.hasPermission();
        if (!allowed)
            qDebug() << kVoiceRecordingServiceTag << "The recorder reports no permission; trying anyway";
        PathProvider& paths = PluginRegistry::instance().require<PathProvider>(QStringLiteral("getTemporaryDirectory"));
        const QString path = paths.temporaryDirectory() + QStringLiteral("/voice_recording_")
            + QString::number(Clock::instance().nowMs()) + QStringLiteral(".m4a");
        QCoro::Task<> start = audioRecorder.start(recordConfig(), path);
        const bool started = co_await completesWithin(std::move(start), kStartTimeoutMs);
        if (!started) {
            // The start may still complete later: make sure it ends and leaves no file behind.
            QPointer<AudioRecorderPlugin> late = &audioRecorder;
            [](QPointer<AudioRecorderPlugin> plugin) -> QCoro::Task<> {
                try {
                    if (plugin)
                        co_await plugin->cancel();
                } catch (...) {
                    qDebug().noquote() << kVoiceRecordingServiceTag
                                       << "Cancelling a late start failed:" << exceptionText(std::current_exception());
                }
            }(late);
            throw ServiceFailure(QString::fromLatin1(kStartTimedOut));
        }
        if (!self)
            co_return;
        m_isRecording = true;
        m_recordedSeconds = 0;
        listenToAmplitude(audioRecorder);
        m_durationTimer->start();
        m_busy = false;
        invokeSlot(onRecordingStateChanged);
        HapticFeedback::mediumImpact();
        analytics().track(QStringLiteral("voice_recording_started"),
            QVariantMap {
                { "recording_duration_start", IsoDateTime::now().toString() }, { "permission_granted", true } });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    m_busy = false;
    const ErrorDescription error = describe(failure);
    analytics().track(QStringLiteral("voice_recording_start_failed"),
        QVariantMap { { "error_message", error.text }, { "error_type", error.type }, { "platform", kPlatform } });
    m_isRecording = false;
    reportError(QStringLiteral("Failed to start recording: ") + error.text);
    std::rethrow_exception(failure);
}

QCoro::Task<> VoiceRecordingService::stopRecording()
{
    if (!m_isRecording || m_busy) {
        qDebug() << kVoiceRecordingServiceTag << "Not recording; nothing to stop";
        co_return;
    }
    m_busy = true;
    QPointer<VoiceRecordingService> self = this;
    const int seconds = m_recordedSeconds;
    std::exception_ptr failure;
    std::optional<QString> path;
    try {
        AudioRecorderPlugin& audioRecorder = recorder("stop");
        path = co_await audioRecorder.stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Not recording any more, whatever the recorder answered.
    m_isRecording = false;
    stopListening();
    m_recordedSeconds = 0;
    m_busy = false;
    invokeSlot(onRecordingStateChanged);
    HapticFeedback::lightImpact();

    try {
        if (failure)
            std::rethrow_exception(failure);
        if (!path)
            throw ServiceFailure(QString::fromLatin1(kNoAudioFile));
        const ClipFile clip(*path);
        const qint64 size = QFileInfo(*path).size();
        if (seconds > 0 && double(size) / (double(seconds) * kExpectedBytesPerSecond) < kSilentRatio) {
            qDebug() << kVoiceRecordingServiceTag << "The clip looks silent:" << size << "bytes for" << seconds << "s";
            reportError(QString::fromLatin1(kSilentRecording));
            co_return;
        }
        analytics().track(QStringLiteral("voice_recording_stopped"),
            QVariantMap { { "recording_duration_seconds", seconds }, { "file_size_bytes", size } });
        co_await transcribeAudio(*path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (self)
        reportError(QStringLiteral("Failed to stop recording: ") + describe(failure).text);
    std::rethrow_exception(failure);
}

QCoro::Task<> VoiceRecordingService::transcribeAudio(QString path)
{
    QPointer<VoiceRecordingService> self = this;
    setTranscribing(true);
    const qint64 startedMs = Clock::instance().monotonicMs();
    const auto elapsedMs = [startedMs] { return Clock::instance().monotonicMs() - startedMs; };
    std::exception_ptr failure;
    try {
        analytics().track(QStringLiteral("voice_transcription_attempt"),
            QVariantMap { { "model", QString::fromLatin1(SpeechToTextConfig::kModel) },
                { "has_custom_prompt", !m_customPrompt.isEmpty() } });
        const std::optional<QString> result = co_await requestTranscription(path);
        if (!self)
            co_return;
        const QString text = result.value_or(QString());
        if (!result) {
            // The filter has said why.
        } else if (!text.isEmpty()) {
            analytics().track(QStringLiteral("voice_transcription_success"),
                QVariantMap { { "transcription_length_chars", int(text.size()) },
                    { "transcription_duration_ms", elapsedMs() }, { "api_response_time_ms", elapsedMs() } });
            invokeSlot(onTranscriptionComplete, text);
        } else {
            analytics().track(QStringLiteral("voice_transcription_empty"),
                QVariantMap { { "api_response_received", true }, { "transcription_duration_ms", elapsedMs() } });
            reportError(QString::fromLatin1(kNoTranscription));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const ErrorDescription error = describe(failure);
        analytics().track(QStringLiteral("voice_transcription_failed"),
            QVariantMap { { "error_message", error.text }, { "error_type", error.type },
                { "transcription_duration_ms", elapsedMs() } });
        reportError(QStringLiteral("Transcription error: ") + error.text);
    }
    setTranscribing(false);
}

// The cleaned text of the clip (empty when nothing usable was heard), or none when the segment
// filter ended the transcription with its own message. Raises for a missing clip, a missing key,
// a failed request or an answer that is not JSON.
QCoro::Task<std::optional<QString>> VoiceRecordingService::requestTranscription(QString path)
{
    QFile file(path);
    if (!file.exists())
        throw ServiceFailure(QStringLiteral("Audio file not found"));
    if (file.size() == 0)
        throw ServiceFailure(QStringLiteral("Audio file is empty"));
    if (!m_apiKey || m_apiKey->isEmpty())
        co_await loadApiKey();
    if (!m_apiKey || m_apiKey->isEmpty())
        throw ServiceFailure(QStringLiteral("Speech-to-text API key not available. Set %1 in the environment "
                                            "before starting the app.")
                                 .arg(QLatin1String(SpeechToTextConfig::kApiKeyVariable)));
    if (!file.open(QIODevice::ReadOnly))
        throw ServiceFailure(QStringLiteral("Audio file could not be read"));

    const QString apiKey = *m_apiKey;
    const QList<QPair<QByteArray, QByteArray>> headers = {
        { "Accept", "application/json; charset=utf-8" },
        { "Accept-Charset", "utf-8" },
    };
    const QList<SpeechToTextClient::FormField> fields = {
        { QStringLiteral("model"), QString::fromLatin1(SpeechToTextConfig::kModel) },
        { QStringLiteral("response_format"), QStringLiteral("verbose_json") },
        { QStringLiteral("language"), QStringLiteral("en") },
        { QStringLiteral("temperature"), QStringLiteral("0.0") },
        { QStringLiteral("prompt"), QStringLiteral("Talvio") },
    };
    SpeechToTextClient::FilePart clip;
    clip.fileName = QStringLiteral("audio.m4a");
    clip.contentType = "application/octet-stream";
    clip.bytes = file.readAll();
    file.close();
    const QString timeoutMessage = QStringLiteral("Transcription request timed out");
    const SpeechToTextClient::Response response
        = co_await m_client.postForm(apiKey, headers, fields, clip, kTranscriptionTimeoutMs, timeoutMessage);

    const QString body = QString::fromUtf8(response.body);
    if (response.status != 200)
        throw ServiceFailure(QStringLiteral("Transcription failed: %1 - %2").arg(response.status).arg(body));
    const Json json = WireJson::parse(response.body);
    const JsonReader reader(json, QStringLiteral("transcription"));
    QString text = reader.optString("text").value_or(QString()).trimmed();

    const auto segments = json.find("segments");
    if (segments != json.end() && segments->is_array() && !segments->empty()) {
        const TranscriptionFilter::Outcome outcome = TranscriptionFilter::filterSegments(text, *segments);
        if (outcome.error) {
            reportError(*outcome.error);
            co_return std::nullopt;
        }
        text = outcome.text;
    }
    if (TranscriptionFilter::isPhantomPhrase(text)) {
        reportError(QString::fromLatin1(TranscriptionFilter::kPhantom));
        co_return QString(); // then also reported as no transcription
    }
    co_return TranscriptionFilter::repairText(text);
}

void VoiceRecordingService::listenToAmplitude(AudioRecorderPlugin& audioRecorder)
{
    QObject::disconnect(m_amplitudeSubscription);
    m_amplitudeReadings = 0;
    m_quietReadings = 0;
    m_amplitudeSubscription
        = connect(&audioRecorder, &AudioRecorderPlugin::amplitudeChanged, this, &VoiceRecordingService::onAmplitude);
    audioRecorder.setAmplitudeInterval(kAmplitudeIntervalMs);
}

void VoiceRecordingService::onAmplitude(double dbfs)
{
    ++m_amplitudeReadings;
    if (dbfs < kQuietDbfs)
        ++m_quietReadings;
    if (m_amplitudeReadings % 10 == 0 && m_amplitudeReadings > 20 && m_quietReadings > 0.8 * m_amplitudeReadings)
        qWarning() << kVoiceRecordingServiceTag << "The microphone seems silent:" << m_quietReadings << "of"
                   << m_amplitudeReadings << "readings below -50 dBFS";
}

void VoiceRecordingService::stopListening()
{
    m_durationTimer->stop();
    if (m_amplitudeSubscription) {
        QObject::disconnect(m_amplitudeSubscription);
        if (AudioRecorderPlugin* audioRecorder = PluginRegistry::instance().find<AudioRecorderPlugin>())
            audioRecorder->setAmplitudeInterval(0);
    }
}

void VoiceRecordingService::reportError(const QString& message)
{
    qDebug().noquote() << kVoiceRecordingServiceTag << message;
    invokeSlot(onError, message);
}

void VoiceRecordingService::setTranscribing(bool transcribing)
{
    m_isTranscribing = transcribing;
    invokeSlot(onTranscribingStateChanged);
}
