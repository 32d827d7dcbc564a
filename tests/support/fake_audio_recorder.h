#pragma once

#include "app/platform/audio_recorder_plugin.h"
#include "app/platform/platform_exception.h"

#include <QFile>
#include <QStringList>

#include <QCoro/QCoroSignal>

// A recorder for tests: writes clipBytes to the clip's path when stopped, and can be told to
// refuse, fail or never finish starting.
class FakeAudioRecorder final : public AudioRecorderPlugin {
    Q_OBJECT
public:
    FakeAudioRecorder()
        : AudioRecorderPlugin(QString::fromLatin1(kChannel))
    {
    }

    bool permission = true;
    bool hangOnStart = false; // start completes only when cancelled
    QString startError; // non-empty: start raises PlatformException with it
    bool writeNothing = false; // stop gives no file
    QByteArray clipBytes = QByteArray(40000, 'm');

    QStringList calls;
    RecordConfig config;
    QString path;
    int amplitudeIntervalMs = 0;

    QCoro::Task<bool> hasPermission() override
    {
        calls << QStringLiteral("hasPermission");
        co_return permission;
    }
    QCoro::Task<> start(RecordConfig settings, QString clipPath) override
    {
        calls << QStringLiteral("start");
        config = settings;
        path = clipPath;
        if (!startError.isEmpty())
            throw PlatformException(QStringLiteral("record_failed"), startError);
        if (hangOnStart) {
            co_await qCoro(this, &FakeAudioRecorder::cancelled);
            throw PlatformException(QStringLiteral("cancelled"), QStringLiteral("The recording was cancelled"));
        }
        m_recording = true;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        calls << QStringLiteral("stop");
        m_recording = false;
        if (writeNothing)
            co_return std::nullopt;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(clipBytes);
        // A copy: co_return moves from what it is given.
        const QString written = path;
        co_return written;
    }
    QCoro::Task<> cancel() override
    {
        calls << QStringLiteral("cancel");
        m_recording = false;
        emit cancelled();
        QFile::remove(path);
        co_return;
    }
    bool isRecording() const override { return m_recording; }
    void setAmplitudeInterval(int intervalMs) override { amplitudeIntervalMs = intervalMs; }

    void sendAmplitude(double dbfs) { emit amplitudeChanged(dbfs); }

signals:
    void cancelled();

private:
    bool m_recording = false;
};
