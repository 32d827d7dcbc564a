#pragma once

#include "packages/chat/domain/usecases/create_session.h"
#include "packages/chat/domain/usecases/get_chat_history.h"
#include "packages/chat/domain/usecases/send_message_streaming.h"
#include "packages/chat/presentation/providers/chat_state.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

// Holds the chat module's state: creates the session, loads its history and streams replies
// through the use cases, publishing a new state on every change.
class ChatNotifier : public QObject {
    Q_OBJECT
public:
    ChatNotifier(std::shared_ptr<SendMessageStreaming> sendMessageStreaming,
        std::shared_ptr<CreateSession> createSession, std::shared_ptr<GetChatHistory> getChatHistory, QString userId,
        QObject* parent = nullptr);
    ~ChatNotifier() override;

    const ChatState& state() const { return m_state; }
    const QString& userId() const { return m_userId; }

    // Creates (or fetches) the session, then starts loading its history.
    QCoro::Task<> initialize();
    // Sends text and applies the reply stream; completes when the stream has ended. Does nothing
    // without a session or for blank text.
    QCoro::Task<> sendMessage(QString text);
    void clearError();

signals:
    void stateChanged();

private:
    QCoro::Task<> loadChatHistory(QString sessionId);
    void setState(ChatState state);
    QString timeBasedId() const;

    std::shared_ptr<SendMessageStreaming> m_sendMessageStreaming;
    std::shared_ptr<CreateSession> m_createSession;
    std::shared_ptr<GetChatHistory> m_getChatHistory;
    QString m_userId;
    ChatState m_state;
    // Set while this notifier exists; streams and awaited calls check it before touching it.
    std::shared_ptr<bool> m_alive;
};
