/*
 * Builds two pages of the chat module: a conversation with a reply still arriving, and a session
 * that could not be created. chatScreen replaces the module's data sources and user id with local
 * ones, through a provider container placed under the screen. GallerySessions then grants or
 * refuses the session, and GalleryMessages supplies the history and the reply. Text to send is
 * typed by queued calls, because the screen is only shown after the function has returned.
 */
#include "tests/gallery/gallery_registry.h"

#include "packages/chat/data/datasources/chat_remote_data_source.h"
#include "packages/chat/data/datasources/session_remote_data_source.h"
#include "packages/chat/presentation/providers/chat_providers.h"
#include "packages/chat/presentation/screens/chat_screen.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <stdexcept>

namespace {

// Today's session, or a refusal.
class GallerySessions : public SessionRemoteDataSource {
public:
    explicit GallerySessions(bool refuse)
        : m_refuse(refuse)
    {
    }
    // As this is a coroutine, the exception is stored in the task and reaches the caller when it
    // awaits the result, not at the call itself.
    QCoro::Task<SessionDTO> createDailySession(QString userId) override
    {
        if (m_refuse)
            throw std::runtime_error("Exception: Failed to create daily session: 503");
        SessionDTO session;
        session.sessionId = QStringLiteral("gallery-session");
        session.userId = userId;
        co_return session;
    }

private:
    bool m_refuse;
};

// A short stored exchange; a new reply starts streaming and stays open.
class GalleryMessages : public ChatRemoteDataSource {
public:
    QCoro::Task<QList<MessageDTO>> getChatHistory(QString sessionId) override
    {
        // The clock counts milliseconds and the timestamps are in seconds, hence the division. The
        // question is dated ten minutes ago and the answer five seconds after it, so the order
        // holds whenever the page is built.
        const double start = static_cast<double>(Clock::instance().nowMs()) / 1000.0 - 600;
        MessageDTO question;
        question.messageId = QStringLiteral("m1");
        question.sessionId = sessionId;
        question.sender = QStringLiteral("user");
        question.messageText = QStringLiteral("I keep putting off a call to my sister. We argued last month.");
        question.timestamp = start;
        MessageDTO answer;
        answer.assistantMessageId = QStringLiteral("a1");
        answer.sessionId = sessionId;
        answer.sender = QStringLiteral("assistant");
        answer.responseText = QStringLiteral("That sounds heavy to carry around. It makes sense that the call feels "
                                             "hard after an argument. What would you most want her to hear first?");
        answer.thinkingText = QStringLiteral("They feel stuck and a little guilty. Reflect, then one gentle question.");
        answer.timestamp = start + 5;
        answer.status = QStringLiteral("success");
        co_return QList<MessageDTO> { question, answer };
    }

    // Ignores what was sent and emits two tokens. The first ends in a space, so the joined text
    // reads "Maybe start with how much she matters to you". No closing event follows.
    EventStream<StreamEvent> sendMessageStreaming(QString, QString, QString) override
    {
        return EventStream<StreamEvent>([](const std::shared_ptr<EventStream<StreamEvent>::Sink>& sink) {
            sink->add(StreamEvent::token(QStringLiteral("That's a brave first step. Maybe start ")));
            sink->add(StreamEvent::token(QStringLiteral("with how much she matters to you")));
        });
    }
};

ChatScreen* chatScreen(bool refuseSession, const QString& typed)
{
    auto* screen = new ChatScreen;
    ChatProviderOverrides overrides;
    overrides.chatRemoteDataSource = [] { return std::make_shared<GalleryMessages>(); };
    // The flag is captured by value, so the factory can still use it after chatScreen has
    // returned.
    overrides.sessionRemoteDataSource = [refuseSession] { return std::make_shared<GallerySessions>(refuseSession); };
    overrides.userId = [] { return QStringLiteral("gallery-user"); };
    // The screen finds the container among its own children.
    new ChatProviderContainer(overrides, screen);
    if (!typed.isEmpty()) {
        // Once the screen, shown after this returns, has initialised: type and send.
        QMetaObject::invokeMethod(
            screen,
            [screen, typed] {
                // The second queued call goes behind events that were already waiting when the
                // first one ran, giving the screen more time to set up. Both calls name the screen
                // as their context, so Qt drops them if it is destroyed first. The text has to be
                // in the field before the click that sends it.
                QMetaObject::invokeMethod(
                    screen,
                    [screen, typed] {
                        screen->findChild<AppTextField*>(QStringLiteral("messageField"))->controller()->setText(typed);
                        screen->findChild<AppButton*>(QStringLiteral("sendButton"))->click();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    return screen;
}

} // namespace

GALLERY_SCREEN("chat_module_conversation", QSize(420, 760),
    [] { return chatScreen(false, QStringLiteral("Maybe I should just call her tonight.")); });
// The empty text skips the queued typing, so the page shows only the result of the refused
// session.
GALLERY_SCREEN("chat_module_session_failed", QSize(420, 760), [] { return chatScreen(true, QString()); });
