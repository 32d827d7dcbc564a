#pragma once

#include "app/services/speech_to_text_client.h"
#include "app/services/transcription_segment.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ClockTimer;
class VoiceActivityFrameSource;

// Transcribes the user's speech continuously during a call, for the in-call coach: takes 16 kHz
// microphone frames, decides by their energy when the user speaks, and sends each stretch of
// speech as a WAV file to the speech-to-text service. Each transcribed stretch is handed on as a
// segment; when capture stops, the segments are assembled into one text. The capture steps are
// virtual so that the coach can be driven by a stand-in in tests.
class WhisperTranscriptionService : public QObject {
    Q_OBJECT
public:
    // The app's one instance, never freed.
    static WhisperTranscriptionService& instance();
    // A separate instance (tests); the app uses instance().
    WhisperTranscriptionService();
    ~WhisperTranscriptionService() override;

    // Starts capturing with voice-activity detection. Never raises: without a frame source, or
    // when it cannot start, the service stays idle.
    virtual QCoro::Task<> startDirectCapture();
    // Stops capturing; the complete transcription (empty when nothing was captured).
    virtual QCoro::Task<QString> stopRecording();
    QCoro::Task<QString> stopDirectCapture();
    // Stops at once and drops everything, without a transcription or a callback.
    virtual QCoro::Task<> forceStop();

    bool isCapturing() const { return m_capturing; }
    bool isSpeaking() const { return m_speaking; }
    bool isTranscribing() const { return m_transcribing; }
    qsizetype bufferedSamples() const { return qsizetype(m_speechBuffer.size()); }
    const QList<TranscriptionSegment>& segments() const { return m_segments; }

    std::function<void(const TranscriptionSegment&)> onTranscriptionSegment;
    std::function<void(const QString&)> onFinalTranscription;

    // A mono 16 kHz 16-bit PCM WAV file holding samples.
    static QByteArray createWavFromPcm(const std::vector<qint16>& samples);
    // The segments' texts in order of their start, repeats left out and overlaps of whole words
    // cut, joined by single spaces.
    static QString assembleCompleteTranscription(QList<TranscriptionSegment> segments);

    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameLength = 480; // 30 ms
    static constexpr double kSpeechThreshold = 500.0;
    static constexpr int kEnergyHistoryLength = 30;
    static constexpr int kQuietFramesToEndSpeech = 80; // 2.4 s
    static constexpr qsizetype kMaxBufferSamples = 480000; // 30 s
    static constexpr qsizetype kMinStretchSamples = 8000; // 0.5 s
    static constexpr qint64 kStatusIntervalMs = 3000;
    static constexpr qint64 kRequestTimeoutMs = 15000;
    static constexpr auto kPrompt = "You are Talvio, an AI Therapist. My name is .";

signals:
    // A stretch sent from the frame path has come back (or the capture was dropped).
    void stretchSettled();

private:
    void initializeVAD();
    void processAudioFrame(const QList<qint16>& frame);
    void triggerDirectTranscription();
    std::vector<qint16> takeBuffer();
    QCoro::Task<> transcribeFromBuffer(std::vector<qint16> samples);
    QCoro::Task<std::optional<QString>> transcribeWavBytes(QByteArray wav);
    void addSegment(const QString& text, qsizetype sampleCount);
    QCoro::Task<> stopFrameSource();
    void logStatus() const;

    QPointer<VoiceActivityFrameSource> m_frameSource;
    bool m_vadInitialized = false;
    bool m_sourceRunning = false;
    bool m_directCapture = false;
    bool m_capturing = false;
    bool m_stopping = false;
    std::deque<double> m_energyHistory;
    bool m_speaking = false;
    int m_quietFrames = 0;
    std::vector<qint16> m_speechBuffer;
    bool m_transcribing = false;
    bool m_triggerPending = false; // a stretch ended while another was being transcribed
    QList<TranscriptionSegment> m_segments;
    int m_segmentCounter = 0;
    qint64 m_captureStartMs = 0;
    quint64 m_capture = 0; // tells a capture's late answers from the next capture's
    ClockTimer* m_statusTimer;
    SpeechToTextClient m_client;
};
