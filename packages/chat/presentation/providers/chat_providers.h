#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ChatNotifier;
class ChatRemoteDataSource;
class ChatRepository;
class CreateSession;
class GetChatHistory;
class QWidget;
class SendMessageStreaming;
class SessionRemoteDataSource;
class SessionRepository;

// What the app's root puts in place of the module's defaults: the two remote data sources and
// the user id. An empty factory keeps the default.
struct ChatProviderOverrides {
    std::function<std::shared_ptr<ChatRemoteDataSource>()> chatRemoteDataSource;
    std::function<std::shared_ptr<SessionRemoteDataSource>()> sessionRemoteDataSource;
    std::function<QString()> userId;
};

// The chat module's object graph: data sources, repositories, use cases and the notifier, each
// made on first use and then kept as long as the container. The root view owns one, made with
// its overrides; a test or the gallery makes its own.
class ChatProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ChatProviderContainer(ChatProviderOverrides overrides = {}, QObject* parent = nullptr);
    ~ChatProviderContainer() override;

    // The container of the nearest ancestor of widget that holds one as a direct child, else
    // the process's default container (made without overrides).
    static ChatProviderContainer& of(const QWidget* widget);

    // The defaults of the token and the user id are the empty text.
    QString authToken() const;
    QString userId();
    std::shared_ptr<ChatRemoteDataSource> chatRemoteDataSource();
    std::shared_ptr<SessionRemoteDataSource> sessionRemoteDataSource();
    std::shared_ptr<ChatRepository> chatRepository();
    std::shared_ptr<SessionRepository> sessionRepository();
    std::shared_ptr<GetChatHistory> getChatHistory();
    std::shared_ptr<CreateSession> createSession();
    std::shared_ptr<SendMessageStreaming> sendMessageStreaming();
    ChatNotifier& chatState();

private:
    ChatProviderOverrides m_overrides;
    std::optional<QString> m_userId;
    std::shared_ptr<ChatRemoteDataSource> m_chatRemoteDataSource;
    std::shared_ptr<SessionRemoteDataSource> m_sessionRemoteDataSource;
    std::shared_ptr<ChatRepository> m_chatRepository;
    std::shared_ptr<SessionRepository> m_sessionRepository;
    std::shared_ptr<GetChatHistory> m_getChatHistory;
    std::shared_ptr<CreateSession> m_createSession;
    std::shared_ptr<SendMessageStreaming> m_sendMessageStreaming;
    ChatNotifier* m_chatState = nullptr;
};
