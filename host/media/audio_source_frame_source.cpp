#include "host/media/audio_source_frame_source.h"

#include "app/platform/platform_exception.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

AudioSourceFrameSource::AudioSourceFrameSource(QObject* parent)
    : VoiceActivityFrameSource(QString::fromLatin1(kChannel), parent)
{
}

AudioSourceFrameSource::~AudioSourceFrameSource()
{
    if (m_source)
        m_source->stop();
}

QCoro::Task<> AudioSourceFrameSource::start(int frameLength, int sampleRate)
{
    if (m_source)
        co_return;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw PlatformException(
            QString::fromLatin1(kPlatformUnavailable), QStringLiteral("No microphone is available"));
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        throw PlatformException(QStringLiteral("unsupported_format"),
            QStringLiteral("The microphone cannot deliver 16-bit mono at %1 Hz").arg(sampleRate));

    m_framer = PcmFramer(frameLength);
    auto* source = new QAudioSource(device, format, this);
    QIODevice* input = source->start();
    if (!input) {
        delete source;
        throw PlatformException(QStringLiteral("start_failed"), QStringLiteral("The microphone could not be opened"));
    }
    m_source = source;
    m_device = input;
    m_inUse.emplace();
    connect(input, &QIODevice::readyRead, this, &AudioSourceFrameSource::readAvailable);
}

QCoro::Task<> AudioSourceFrameSource::stop()
{
    if (!m_source)
        co_return;
    m_source->stop();
    m_source->deleteLater();
    m_source = nullptr;
    m_device = nullptr;
    m_inUse.reset();
    m_framer.reset();
}

void AudioSourceFrameSource::readAvailable()
{
    if (!m_device)
        return;
    for (const QList<qint16>& frame : m_framer.push(m_device->readAll()))
        emit frameReceived(frame);
}
