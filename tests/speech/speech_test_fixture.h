#pragma once

#include "app/config/speech_to_text_config.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

// One speech test's world: a clean platform on the virtual clock, a fake speech-to-text service on
// 127.0.0.1 that the app is pointed at, the key "test-key" in the secure store, a fake recorder
// and a temporary directory for clips.
struct SpeechTestFixture {
    static constexpr auto kPath = "/openai/v1/audio/transcriptions";

    TestEnvironment env;
    VirtualClock clock;
    FakeHttpServer server;
    FakeAudioRecorder* recorder = nullptr;
    TemporaryPathProvider* paths = nullptr;

    SpeechTestFixture()
    {
        server.listen();
        qputenv(SpeechToTextConfig::kBaseUrlVariable, server.baseUrl().toString().toUtf8());
        qunsetenv("TALVIO_GROQ_API_KEY");
        env.secureStore().values.insert(QStringLiteral("groq_api_key"), QStringLiteral("test-key"));
        auto fakeRecorder = std::make_unique<FakeAudioRecorder>();
        auto temporary = std::make_unique<TemporaryPathProvider>();
        recorder = fakeRecorder.get();
        paths = temporary.get();
        PluginRegistry::instance().registerPlugin(std::move(fakeRecorder));
        PluginRegistry::instance().registerPlugin(std::move(temporary));
    }

    bool isListening() const { return server.port() != 0; }
};
