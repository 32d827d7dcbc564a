/*
 * Turns each in-call operation into one call of the injected sender, with type names and payloads
 * taken from InCallMessage. The public methods are plain functions that return the task of send(),
 * the one coroutine here, so a new operation only needs its type and payload.
 */
#include "app/services/call/js_bridge_in_call_messenger.h"

#include "app/services/call/in_call_message.h"

JsBridgeInCallMessenger::JsBridgeInCallMessenger(Sender sender)
    : m_sender(std::move(sender))
{
}

QCoro::Task<bool> JsBridgeInCallMessenger::sendChatMessage(QString text)
{
    return send(InCallMessage::kChat, InCallMessage::chatData(text));
}

QCoro::Task<bool> JsBridgeInCallMessenger::sendTypingIndicator(bool isTyping)
{
    return send(InCallMessage::kTyping, InCallMessage::typingData(isTyping));
}

QCoro::Task<bool> JsBridgeInCallMessenger::sendIcebreakerState(bool isVisible, int questionIndex)
{
    return send(InCallMessage::kIcebreaker, InCallMessage::icebreakerData(isVisible, questionIndex));
}

QCoro::Task<bool> JsBridgeInCallMessenger::sendPhotoRequest()
{
    return send(InCallMessage::kPhotoRequest, InCallMessage::photoRequestData());
}

QCoro::Task<bool> JsBridgeInCallMessenger::sendPhotoResponse(bool approved)
{
    return send(InCallMessage::kPhotoResponse, InCallMessage::photoResponseData(approved));
}

QCoro::Task<bool> JsBridgeInCallMessenger::sendPhotoCountdown()
{
    return send(InCallMessage::kPhotoCountdown, InCallMessage::photoCountdownData());
}

// The payload is taken by value so that the coroutine owns it, whatever becomes of the caller's
// temporary.
QCoro::Task<bool> JsBridgeInCallMessenger::send(const char* type, Json data)
{
    // The sender is called before the first suspension, while this messenger surely exists.
    m_sender(QString::fromLatin1(type), data);
    // Reached only when the sender returned; an exception it throws is kept in the task instead.
    co_return true;
}
