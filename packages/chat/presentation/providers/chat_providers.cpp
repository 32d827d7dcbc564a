/*
 * Builds the chat module's objects on demand and caches them. Asking for the notifier pulls the
 * whole chain: use cases ask for repositories, which ask for data sources, which come from an
 * override or a default. Both use cases that deal with messages share one repository. Widgets find
 * their container by walking up their ancestors.
 */
#include "packages/chat/presentation/providers/chat_providers.h"

#include "app/config/env_config.h"
#include "packages/chat/data/datasources/chat_remote_data_source_impl.h"
#include "packages/chat/data/datasources/session_remote_data_source_impl.h"
#include "packages/chat/data/repositories/chat_repository_impl.h"
#include "packages/chat/data/repositories/session_repository_impl.h"
#include "packages/chat/presentation/providers/chat_notifier.h"

#include <QWidget>

ChatProviderContainer::ChatProviderContainer(ChatProviderOverrides overrides, QObject* parent)
    : QObject(parent)
    , m_overrides(std::move(overrides))
{
}

ChatProviderContainer::~ChatProviderContainer() = default;

ChatProviderContainer& ChatProviderContainer::of(const QWidget* widget)
{
    // The search begins at widget itself, and a null widget goes straight to the fallback. Looking
    // only at direct children keeps a container deep inside another branch from being picked.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* container = w->findChild<ChatProviderContainer*>(QString(), Qt::FindDirectChildrenOnly))
            return *container;
    }
    // Never freed, like the app's other process-wide services.
    static auto* fallback = new ChatProviderContainer;
    return *fallback;
}

QString ChatProviderContainer::authToken() const
{
    return QString();
}

QString ChatProviderContainer::userId()
{
    // The optional tells "not read yet" from "empty", so the override is asked once even if it
    // returns an empty id. A later change of the user is not picked up by this container.
    if (!m_userId)
        m_userId = m_overrides.userId ? m_overrides.userId() : QString();
    return *m_userId;
}

std::shared_ptr<ChatRemoteDataSource> ChatProviderContainer::chatRemoteDataSource()
{
    if (!m_chatRemoteDataSource) {
        // An override replaces the default source entirely, and then authToken is not passed on.
        // The default's lambda holds a plain pointer to this container, so it must not be called
        // after the container is gone.
        m_chatRemoteDataSource = m_overrides.chatRemoteDataSource
            ? m_overrides.chatRemoteDataSource()
            : std::make_shared<ChatRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), [this] { return authToken(); });
    }
    return m_chatRemoteDataSource;
}

std::shared_ptr<SessionRemoteDataSource> ChatProviderContainer::sessionRemoteDataSource()
{
    if (!m_sessionRemoteDataSource) {
        m_sessionRemoteDataSource = m_overrides.sessionRemoteDataSource
            ? m_overrides.sessionRemoteDataSource()
            : std::make_shared<SessionRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), [this] { return authToken(); });
    }
    return m_sessionRemoteDataSource;
}

std::shared_ptr<ChatRepository> ChatProviderContainer::chatRepository()
{
    // Both getChatHistory and sendMessageStreaming come here, so whichever is asked first creates
    // the repository and the other reuses it.
    if (!m_chatRepository)
        m_chatRepository = std::make_shared<ChatRepositoryImpl>(chatRemoteDataSource());
    return m_chatRepository;
}

std::shared_ptr<SessionRepository> ChatProviderContainer::sessionRepository()
{
    if (!m_sessionRepository)
        m_sessionRepository = std::make_shared<SessionRepositoryImpl>(sessionRemoteDataSource());
    return m_sessionRepository;
}

std::shared_ptr<GetChatHistory> ChatProviderContainer::getChatHistory()
{
    if (!m_getChatHistory)
        m_getChatHistory = std::make_shared<GetChatHistory>(chatRepository());
    return m_getChatHistory;
}

std::shared_ptr<CreateSession> ChatProviderContainer::createSession()
{
    if (!m_createSession)
        m_createSession = std::make_shared<CreateSession>(sessionRepository());
    return m_createSession;
}

std::shared_ptr<SendMessageStreaming> ChatProviderContainer::sendMessageStreaming()
{
    if (!m_sendMessageStreaming)
        m_sendMessageStreaming = std::make_shared<SendMessageStreaming>(chatRepository());
    return m_sendMessageStreaming;
}

ChatNotifier& ChatProviderContainer::chatState()
{
    if (!m_chatState) {
        // Read in this order, as the notifier's fields are.
        std::shared_ptr<SendMessageStreaming> send = sendMessageStreaming();
        std::shared_ptr<CreateSession> create = createSession();
        std::shared_ptr<GetChatHistory> history = getChatHistory();
        // The notifier is a child object, deleted by QObject's destructor after this class's own
        // members are destroyed. It holds its own shares of the use cases, so they last until
        // then. Callers get a reference and must not delete it.
        m_chatState = new ChatNotifier(std::move(send), std::move(create), std::move(history), userId(), this);
    }
    return *m_chatState;
}
