/*
 * Records one clip at a time into a file and measures the input level beside it. A clip is a
 * Session, created by start and ended by stop, cancel or a failed start. Recorder state changes,
 * errors and cancellation all arrive as its settled signal; the coroutines wait on that signal and
 * look at the state again after each wake-up. Other calls can run during such a wait, so stop and
 * cancel compare their session with m_session before they end it.
 */
#include "host/media/media_recorder_audio_recorder.h"

#include "app/platform/heap_trim.h"
#include "app/platform/platform_exception.h"
#include "packages/core/clock/clock_timer.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <cmath>

namespace {

// Reported for a peak of 0, whose logarithm would be minus infinity.
constexpr double kSilenceDbfs = -160.0;

[[noreturn]] void fail(const char* code, const QString& message)
{
    throw PlatformException(QString::fromLatin1(code), message);
}

} // namespace

// One clip: the capture session with its recorder, and the level meter beside it.
class MediaRecorderAudioRecorder::Session : public QObject {
    Q_OBJECT
public:
    Session(const QAudioDevice& device, const RecordConfig& config, const QString& path)
        : input(device)
        , path(path)
    {
        capture.setAudioInput(&input);
        capture.setRecorder(&recorder);
        applyConfig(recorder, config);
        recorder.setOutputLocation(QUrl::fromLocalFile(path));
        connect(&recorder, &QMediaRecorder::recorderStateChanged, this, &Session::settled);
        connect(&recorder, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString& text) {
            // An empty errorText means no failure, so an error without text needs a message of its
            // own or the waits would miss it.
            errorText = text.isEmpty() ? QStringLiteral("The recorder failed") : text;
            emit settled();
        });
        startMeter(device);
        connect(&amplitudeTimer, &ClockTimer::timeout, this, &Session::reportLevel);
    }

    ~Session() override
    {
        // Stopped while peak, which the readyRead handler writes, still exists; the meter is a
        // child object and is deleted later by the QObject destructor.
        if (meter)
            meter->stop();
    }

    // True after a cancel or an error as well, whatever state was wanted, so a wait ends even if
    // the recorder never gets there. The caller must then find out which it was.
    bool isSettled(QMediaRecorder::RecorderState wanted) const
    {
        return cancelled || !errorText.isEmpty() || recorder.recorderState() == wanted;
    }

    void setAmplitudeInterval(int intervalMs)
    {
        amplitudeTimer.stop();
        // Zero or less turns the reports off; without a running meter there is nothing to report.
        if (intervalMs > 0 && meterIo) {
            amplitudeTimer.setInterval(intervalMs);
            amplitudeTimer.start();
        }
    }

    HeapTrim::InUse inUse;
    QMediaCaptureSession capture;
    QAudioInput input;
    QMediaRecorder recorder;
    QString path;
    QString errorText;
    bool cancelled = false;

signals:
    // The recorder changed state, failed, or the clip was cancelled.
    void settled();

private:
    void startMeter(const QAudioDevice& device)
    {
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            qDebug() << "[AudioRecorder] The microphone has no 16-bit mono format; no input levels";
            return;
        }
        meter = new QAudioSource(device, format, this);
        meterIo = meter->start();
        if (!meterIo)
            return;
        connect(meterIo, &QIODevice::readyRead, this, [this] {
            const QByteArray bytes = meterIo->readAll();
            const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
            // Keeps the loudest sample since the last report. Widening to int first lets -32768
            // become 32768, which a qint16 cannot hold.
            for (qsizetype i = 0; i < bytes.size() / 2; ++i)
                peak = std::max(peak, std::abs(int(samples[i])));
        });
    }

    void reportLevel()
    {
        // Peak relative to full scale: 16384 gives 20 * log10(0.5), about -6 dBFS, and 32768 gives
        // 0. The reset below makes each report cover only the samples read since the one before.
        const double dbfs = peak > 0 ? 20.0 * std::log10(peak / 32768.0) : kSilenceDbfs;
        peak = 0;
        emit levelMeasured(dbfs);
    }

public:
    QAudioSource* meter = nullptr;
    QIODevice* meterIo = nullptr;
    int peak = 0;
    ClockTimer amplitudeTimer;

signals:
    void levelMeasured(double dbfs);
};

MediaRecorderAudioRecorder::MediaRecorderAudioRecorder(QObject* parent)
    : AudioRecorderPlugin(QString::fromLatin1(kChannel), parent)
{
}

MediaRecorderAudioRecorder::~MediaRecorderAudioRecorder() = default;

void MediaRecorderAudioRecorder::applyConfig(QMediaRecorder& recorder, const RecordConfig& config)
{
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder.setMediaFormat(format);
    recorder.setEncodingMode(QMediaRecorder::AverageBitRateEncoding);
    recorder.setAudioBitRate(config.bitRate);
    recorder.setAudioSampleRate(config.sampleRate);
    recorder.setAudioChannelCount(config.numChannels);
}

// Qt 6.4 has no permission API: recording is allowed when there is a microphone to open.
QCoro::Task<bool> MediaRecorderAudioRecorder::hasPermission()
{
    co_return !QMediaDevices::defaultAudioInput().isNull();
}

QCoro::Task<> MediaRecorderAudioRecorder::start(RecordConfig config, QString path)
{
    if (m_session)
        fail("busy", QStringLiteral("A recording is already running"));
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        fail(kPlatformUnavailable, QStringLiteral("No microphone is available"));

    // Set before the first wait, so that a second start during it fails as busy.
    m_session = std::make_unique<Session>(device, config, path);
    QPointer<Session> session = m_session.get();
    connect(session, &Session::levelMeasured, this, &AudioRecorderPlugin::amplitudeChanged);
    session->setAmplitudeInterval(m_amplitudeIntervalMs);
    session->recorder.record();
    // The state is checked before waiting, so a change made inside record() is not missed. Other
    // state changes emit settled too, hence the loop.
    while (session && !session->isSettled(QMediaRecorder::RecordingState))
        co_await qCoro(session.data(), &Session::settled);

    // cancel ends the session and removes the file itself, so only the exception is left to raise.
    if (!session || session->cancelled)
        fail("cancelled", QStringLiteral("The recording was cancelled"));
    if (!session->errorText.isEmpty()) {
        const QString text = session->errorText;
        endSession();
        QFile::remove(path);
        fail("record_failed", text);
    }
}

QCoro::Task<std::optional<QString>> MediaRecorderAudioRecorder::stop()
{
    if (!m_session)
        co_return std::nullopt;
    Session* session = m_session.get();
    const QString path = session->path;
    co_await finish(session);
    // A missing file also has size 0, so the path is returned only for a clip with content.
    const bool written = session->errorText.isEmpty() && QFile(path).size() > 0;
    if (m_session.get() == session)
        endSession();
    if (!written)
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<> MediaRecorderAudioRecorder::cancel()
{
    if (!m_session)
        co_return;
    Session* session = m_session.get();
    const QString path = session->path;
    // Set before the signal, because the woken start reads it to recognise the cancel.
    session->cancelled = true;
    emit session->settled(); // wakes a start still waiting
    co_await finish(session);
    if (m_session.get() == session)
        endSession();
    // Waits for finish, so the recorder has stopped or failed before its file goes.
    QFile::remove(path);
}

bool MediaRecorderAudioRecorder::isRecording() const
{
    return m_session && m_session->recorder.recorderState() == QMediaRecorder::RecordingState;
}

void MediaRecorderAudioRecorder::setAmplitudeInterval(int intervalMs)
{
    // Kept for later clips too: start applies it to each new session.
    m_amplitudeIntervalMs = intervalMs;
    if (m_session)
        m_session->setAmplitudeInterval(intervalMs);
}

// Stops the recorder and waits until the file is finalised (or the recorder failed).
QCoro::Task<> MediaRecorderAudioRecorder::finish(Session* session)
{
    QPointer<Session> guard = session;
    guard->amplitudeTimer.stop();
    guard->recorder.stop();
    while (guard && guard->errorText.isEmpty() && guard->recorder.recorderState() != QMediaRecorder::StoppedState)
        co_await qCoro(guard.data(), &Session::settled);
}

// The session goes with the next turn of the event loop, after any queued wake-up of a waiting
// start has been delivered.
void MediaRecorderAudioRecorder::endSession()
{
    // Releasing empties m_session at once, so a new start is accepted while the old session still
    // awaits deletion.
    if (m_session)
        m_session.release()->deleteLater();
}

#include "media_recorder_audio_recorder.moc"
