#pragma once

// The app's continuous microphone service. Live transcription creates its single instance when
// it is created; the service holds no state and does nothing on this desktop.
class ContinuousMicrophoneService {
public:
    static ContinuousMicrophoneService& instance();
    // Whether the single instance has been created.
    static bool exists();

    ContinuousMicrophoneService(const ContinuousMicrophoneService&) = delete;
    ContinuousMicrophoneService& operator=(const ContinuousMicrophoneService&) = delete;

private:
    ContinuousMicrophoneService() = default;
};
