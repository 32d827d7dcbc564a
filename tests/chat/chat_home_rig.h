#pragma once

#include "app/config/env_config.h"
#include "app/config/speech_to_text_config.h"
#include "app/core/session/user_session.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_state.h"
#include "app/platform/plugin_registry.h"
#include "app/services/voice_recording_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/temporary_path_provider.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QTest>

#include <functional>
#include <memory>
namespace ChatHomeTesting {

inline QString statusOf(const ChatDisplayMessagesResponse& record)
{
    return record.status.value_or(QString());
}

inline QString replyOf(const ChatDisplayMessagesResponse& record)
{
    return record.responseText.value_or(QString());
}

// A signed-in demo user with a chat page against the fake backend: the state alone, or the whole
// screen with its state.
struct ChatHomeRig {
    enum class With { state, screen };

    ApiTestFixture f;
    FakeBackend backend;
    QString userId;
    QString token;
    std::unique_ptr<ChatHomeScreen> screen;
    // The screen's state is the screen's own.
    std::unique_ptr<ChatHomeState, void (*)(ChatHomeState*)> state { nullptr, [](ChatHomeState* s) { delete s; } };

    explicit ChatHomeRig(QString sessionId = {}, QString initialMessage = {}, With with = With::state)
    {
        QVERIFY(backend.listen());
        backend.area<ChatStreamArea>().setTokenGapMs(0);
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        userId = pool.accountState(email)->userId;
        token = pool.signInIdToken(email);
        UserSession::instance().saveUserId(userId);
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        Preferences::instance().clearLastApiRequest();
        if (with == With::screen) {
            screen = std::make_unique<ChatHomeScreen>(std::move(sessionId), std::move(initialMessage));
            screen->resize(420, 760);
            screen->show();
            state = { &screen->state(), [](ChatHomeState*) {} };
        } else {
            state = { new ChatHomeState(std::move(sessionId), std::move(initialMessage)),
                [](ChatHomeState* s) { delete s; } };
            state->start();
        }
        settle();
    }

    ~ChatHomeRig()
    {
        state.reset();
        screen.reset();
    }

    // Turns the loop and the clock until the condition holds.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10'000)
    {
        return QTest::qWaitFor(
            [&] {
                f.clock.advance(10);
                return condition();
            },
            timeoutMs);
    }

    // Lets the start-up's loads finish.
    void settle()
    {
        QVERIFY(waitFor([this] { return !state->userId().isEmpty(); }));
        QVERIFY2(ServerTime::run(f.clock, 1000, 50), "the local server did not answer in time");
    }

    void type(const QString& text) { state->textController()->setText(text); }
    // Types message and sends it with the send button; the index of its reply record.
    int send(const QString& message)
    {
        type(message);
        TaskTest::waitForTask(state->sendCurrentMessage(QStringLiteral("send_button")));
        return static_cast<int>(messages().size()) - 1;
    }

    // The voice service ready for the chat page: a recorder, a transcription key and the fake
    // backend's transcription service; the page's callbacks are in.
    void enableVoice()
    {
        f.env.secureStore().values.insert(
            QString::fromLatin1(VoiceRecordingService::kApiKeyStoreKey), QStringLiteral("test-key"));
        qputenv(SpeechToTextConfig::kBaseUrlVariable, backend.baseUrl().toString().toUtf8());
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeAudioRecorder>());
        PluginRegistry::instance().registerPlugin(std::make_unique<TemporaryPathProvider>());
        TaskTest::waitForTask(state->initializeVoiceRecording());
        QVERIFY(state->isVoiceServiceReady());
    }

    // Types message and sends it; its reply breaks off half way, once every word before the break
    // has reached the page (so the break comes after the stream has opened, however busy the
    // machine). The index of its reply record; -1 when those words never came.
    int sendCut(const QString& message)
    {
        ChatStreamArea& area = backend.area<ChatStreamArea>();
        area.cutNextReply(ChatStreamArea::Break::whenAsked);
        const int index = send(message);
        const QString words = ChatStreamArea::cutReplyTo(message);
        if (!waitFor([&] { return index < messages().size() && replyOf(messages().at(index)) == words; }))
            return -1;
        area.breakHeldReplies();
        return index;
    }

    const ChatHomeState::Messages& messages() const { return state->chatsMessages(); }

    bool replyEnded(int index)
    {
        return waitFor([&] { return index < messages().size() && statusOf(messages().at(index)) != "processing"; });
    }
};

} // namespace ChatHomeTesting

using ChatHomeTesting::ChatHomeRig;
