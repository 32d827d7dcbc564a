#pragma once

#include "app/platform/record_config.h"
#include "app/services/speech_to_text_client.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AudioRecorderPlugin;
class ClockTimer;

// Lets the user speak instead of typing: records one clip from the microphone to a temporary
// file, has the speech-to-text service transcribe it, filters out poor or made-up results and
// reports the text through the callback slots. The clip is deleted once it has been used.
class VoiceRecordingService : public QObject {
    Q_OBJECT
public:
    // The app's one instance, never freed.
    static VoiceRecordingService& instance();
    // A separate instance (tests); the app uses instance().
    VoiceRecordingService();
    ~VoiceRecordingService() override;

    // Loads the API key and asks the recorder about the microphone. Raises on failure.
    QCoro::Task<> initialize();
    // Starts a clip; ignored while one is recorded. Raises when the recorder cannot start.
    QCoro::Task<> startRecording();
    // Ends the clip and transcribes it; the outcome arrives through the callbacks. Raises after
    // reporting a failure.
    QCoro::Task<> stopRecording();
    // Keeps at most the first 700 characters.
    void updateCustomPrompt(const QString& prompt);
    // Ends the duration ticks and the level readings; the recorder stays usable.
    void dispose();

    bool isRecording() const { return m_isRecording; }
    bool isTranscribing() const { return m_isTranscribing; }
    int recordedSeconds() const { return m_recordedSeconds; }
    const QString& customPrompt() const { return m_customPrompt; }

    // Whole minutes and the remaining seconds, two digits each: 75 → "01:15".
    static QString formatDuration(int seconds);
    // The recording settings; the voice notes of the messages record with the same.
    static constexpr RecordConfig recordConfig()
    {
        return {
            .encoder = RecordConfig::AudioEncoder::aacLc,
            .bitRate = 128000,
            .sampleRate = 44100,
            .numChannels = 1,
            .autoGain = true,
            .echoCancel = true,
            .noiseSuppress = true,
            .audioInterruption = RecordConfig::AudioInterruptionMode::pause,
        };
    }

    // Slots set by whichever view uses the service last.
    std::function<void(int)> onDurationUpdate;
    std::function<void(const QString&)> onTranscriptionComplete;
    std::function<void(const QString&)> onError;
    std::function<void()> onRecordingStateChanged;
    std::function<void()> onTranscribingStateChanged;

    static constexpr auto kApiKeyStoreKey = "groq_api_key";
    static constexpr qint64 kStartTimeoutMs = 10000;
    static constexpr qint64 kTranscriptionTimeoutMs = 25000;
    static constexpr int kAmplitudeIntervalMs = 100;
    static constexpr int kExpectedBytesPerSecond = 9500;
    static constexpr double kSilentRatio = 0.3;
    static constexpr int kMaxCustomPromptLength = 700;

    static constexpr auto kStartTimedOut = "Recording start timed out - this usually indicates permission issues. "
                                           "Please restart the app to refresh permissions.";
    static constexpr auto kNoAudioFile = "Recording failed - no audio file created";
    static constexpr auto kSilentRecording
        = "Audio recording appears to be silent. Please check microphone and speak louder.";
    static constexpr auto kNoTranscription = "No transcription received";

private:
    QCoro::Task<bool> loadApiKey();
    QCoro::Task<> transcribeAudio(QString path);
    QCoro::Task<std::optional<QString>> requestTranscription(QString path);
    AudioRecorderPlugin& recorder(const char* method) const;
    void listenToAmplitude(AudioRecorderPlugin& recorder);
    void stopListening();
    void onAmplitude(double dbfs);
    void reportError(const QString& message);
    void setTranscribing(bool transcribing);

    bool m_isRecording = false;
    bool m_isTranscribing = false;
    bool m_busy = false; // a start or a stop is under way
    int m_recordedSeconds = 0;
    ClockTimer* m_durationTimer;
    QMetaObject::Connection m_amplitudeSubscription;
    int m_amplitudeReadings = 0;
    int m_quietReadings = 0;
    QString m_customPrompt;
    std::optional<QString> m_apiKey;
    SpeechToTextClient m_client;
};
