#include "app/services/api/public_chat_service.h"

#include "app/api/api_url.h"
#include "app/utils/app_exception.h"
#include "app/utils/language_store.h"

QCoro::Task<std::shared_ptr<ChatSSEManager>> PublicChatService::talkToTalvioPublicStreaming(
    ChatSSEManager::Callbacks callbacks, QString sessionId, QString message)
{
    std::exception_ptr failure;
    try {
        std::shared_ptr<ChatSSEManager> manager = ChatSSEManager::create(std::move(callbacks));
        Json body = Json::object();
        body["sessionId"] = sessionId;
        body["message"] = message;
        body["language"] = LanguageStore::languageCode().value_or(QStringLiteral("en"));
        body["stream"] = true;
        const QString url = apiUrl(QStringLiteral("/talkToTalvioPublic/stream")).toString();
        const QString text = WireJson::dump(body);
        const HttpHeaders headers = createHeaders();
        co_await manager->startStreaming(text, headers, url);
        co_return manager;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = getErrorMessage(failure);
    qDebug().noquote() << "[PublicChatService] talkToTalvioPublicStreaming failed: " + text;
    throw AppException(text);
}
