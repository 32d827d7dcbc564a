#pragma once

#include "app/services/call/in_call_messenger.h"
#include "app/utils/wire_json.h"

#include <functional>

// The messenger of the desktop room, whose meeting runs in a web page. The sender wraps (type,
// data) into the envelope with the current time and has the page publish it on "chat". The page
// gives no acknowledgement, so every send yields true.
class JsBridgeInCallMessenger final : public InCallMessenger {
public:
    using Sender = std::function<void(const QString& type, const Json& data)>;

    explicit JsBridgeInCallMessenger(Sender sender);

    QCoro::Task<bool> sendChatMessage(QString text) override;
    QCoro::Task<bool> sendTypingIndicator(bool isTyping) override;
    QCoro::Task<bool> sendIcebreakerState(bool isVisible, int questionIndex) override;
    QCoro::Task<bool> sendPhotoRequest() override;
    QCoro::Task<bool> sendPhotoResponse(bool approved) override;
    QCoro::Task<bool> sendPhotoCountdown() override;

private:
    QCoro::Task<bool> send(const char* type, Json data);

    Sender m_sender;
};
