#include "app/services/call/chime_in_call_messenger.h"

#include "app/services/call/chime_service.h"

namespace {

QCoro::Task<bool> engineGone()
{
    co_return false;
}

} // namespace

ChimeInCallMessenger::ChimeInCallMessenger(ChimeService* engine)
    : m_engine(engine)
{
}

// Each operation hands back the engine's own task, so nothing here waits on a messenger that a
// feature may drop while the message is on its way.
QCoro::Task<bool> ChimeInCallMessenger::sendChatMessage(QString text)
{
    return m_engine ? m_engine->sendChatMessage(std::move(text)) : engineGone();
}

QCoro::Task<bool> ChimeInCallMessenger::sendTypingIndicator(bool isTyping)
{
    return m_engine ? m_engine->sendTypingIndicator(isTyping) : engineGone();
}

QCoro::Task<bool> ChimeInCallMessenger::sendIcebreakerState(bool isVisible, int questionIndex)
{
    return m_engine ? m_engine->sendIcebreakerState(isVisible, questionIndex) : engineGone();
}

QCoro::Task<bool> ChimeInCallMessenger::sendPhotoRequest()
{
    return m_engine ? m_engine->sendPhotoRequest() : engineGone();
}

QCoro::Task<bool> ChimeInCallMessenger::sendPhotoResponse(bool approved)
{
    return m_engine ? m_engine->sendPhotoResponse(approved) : engineGone();
}

QCoro::Task<bool> ChimeInCallMessenger::sendPhotoCountdown()
{
    return m_engine ? m_engine->sendPhotoCountdown() : engineGone();
}
